#pragma once
// Settings for the toolkit that must be in place before it starts.

// Call before the toolkit initialises (the application object's constructor
// runs early enough). Values the user has set in the environment are kept.
void prepare_toolkit_environment();
