#pragma once
// What the program asks of the toolkit for speed, in one place. Each setting
// goes through documented API and stays only while it saves at least a
// millisecond of start-up or of a reload; the figures are in the history.

// Call before the toolkit initialises (the application object's constructor
// runs early enough). Values the user has set in the environment are kept.
void prepare_toolkit_start();

// Call once the toolkit has started (in OnInit): takes back from the
// environment what prepare_toolkit_start() put there, so that programs
// started from the window do not inherit it. A value the user set stays.
void undo_toolkit_start();
