// vantrel-cli: the headless companion of the window, on the same core. Each
// command loads files exactly as File > Open does.

#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_rules.h"
#include "cli_commands.h"
#include "cli_support.h"
#include "io/input_rules.h"
#include "vantrel_build.h"

namespace {

struct Command {
    std::string_view name;
    // May be empty for a command without arguments; synopses() then leaves out the blank after the
    // name. It is text for the reader only and parses nothing: the options a command really takes
    // stand in the OptionRule table it gives to parse_args, so the two have to be changed
    // together, as with timing and TIMING_OPTIONS.
    std::string_view synopsis;  // after the command's name
    // Gets the arguments behind the command's name, without the name itself, and returns the exit
    // status of the process, which run() and main() hand on unchanged.
    int (*run)(const std::vector<std::string>&);
};
constexpr Command COMMANDS[] = {
    {"dump", "[--json] FILE...", cli::run_dump},
    {"check", "[--json] FILE...", cli::run_check},
    {"diff", "[--json] A B", cli::run_diff},
    {"set", "FILE EDIT... (--output OUT | --in-place)", cli::run_set},
    {"export", "--format hex|c|xml|bin FILE [--output OUT]", cli::run_export},
    {"timing", "METHOD WIDTHxHEIGHT@HZ|CODE [--interlaced] [--json]", cli::run_timing},
    {"list", "[--json]", cli::run_list},
    {"read", "CONNECTOR [--output OUT]", cli::run_read},
    {"override", "try CONNECTOR FILE [--revert-after SECONDS]", cli::run_override},
    {"override", "reset CONNECTOR", cli::run_override},
    {"override", "install CONNECTOR FILE", cli::run_override},
    {"override", "remove CONNECTOR|--all", cli::run_override},
    {"override", "list [--json]", cli::run_override},
};

// "vantrel-cli NAME SYNOPSIS" a line, each after `indent`.
std::string synopses(std::string_view first_indent, std::string_view indent) {
    std::string out;
    for (const Command& c : COMMANDS) {
        // An empty `out` marks the first row, which works because each pass appends at least a
        // name and a line break. For the help, the first line starts "Usage: vantrel-cli dump" and
        // the second "  or:  vantrel-cli check". The indents passed in are all seven characters
        // wide, which keeps the commands in one column; a changed indent needs the same width.
        out += out.empty() ? first_indent : indent;
        out += fmt::format("vantrel-cli {}{}{}\n", c.name, c.synopsis.empty() ? "" : " ", c.synopsis);
    }
    // The text ends in a line break, so both callers can append their next line directly.
    return out;
}

// The help text is also the source of the man page (help2man reads it at
// build time), so it keeps to that tool's layout: "Usage:" and "  or:" lines,
// a blank line around each list, list items as "  TERM  text" with the
// text's further lines under its first, and "Options:" and "Environment:"
// headings.
constexpr std::string_view HELP_AFTER_USAGE =
    "  or:  vantrel-cli --help      (also -h, help)\n"
    "  or:  vantrel-cli --version\n"
    "Read, check, compare, edit and convert EDIDs without the window.\n"
    "\n";

// After the file forms.
constexpr std::string_view HELP_AFTER_FORMS =
    "\n"
    "A FILE given as - is standard input, read once: raw bytes, or a text in any\n"
    "form above (or XML), told apart by what it holds. An OUT given as - is\n"
    "standard output. A file named - is ./-. For example:\n"
    "\n"
    "  xrandr --verbose | vantrel-cli dump -\n"
    "\n"
    "  vantrel-cli read HDMI-A-1 | vantrel-cli check -\n"
    "\n"
    "  vantrel-cli set - --byte 0x15=52 --output - < in.bin > out.bin\n"
    "\n"
    "A file that cannot be loaded is reported on stderr in one line, \"FILE:\n"
    "message\": \"monitor.bin: Error reading file: No such file or directory\".\n"
    "\n"
    "Paths. check, diff and set name a node of the field tree by its path: the\n"
    "names from the root down, joined by \" > \", with \" [n]\" (from 1) after a\n"
    "name that more than one sibling has; the roots of one file count as\n"
    "siblings. dump --json gives every node's path. For example \"EDID Base Block\n"
    "> Descriptor Blocks > Monitor Name\" or \"CTA-861 Extension Block [2] >\n"
    "Checksum\".\n"
    "\n"
    "dump [--json] FILE...\n"
    "  For each file: the summary line, the size and base-block checksum status,\n"
    "  and the field tree, one node per line, indented by depth, as \"name:\n"
    "  decoded value\" and two blanks before its absolute byte range\n"
    "  \"[0xFIRST-0xLAST]\", or for a field packed into bits the bytes its value\n"
    "  lies in, \"[0xBYTE, 0xBYTE]\". With several files, a line \"== FILE ==\"\n"
    "  comes before each one; a file that fails does not stop the others.\n"
    "\n"
    "  --json                one JSON array instead, an object per loaded file:\n"
    "                        file, bytes, extension_count, checksum, summary,\n"
    "                        blocks (each node: name, path, offset, length,\n"
    "                        runs of a field packed into bits, display,\n"
    "                        description, editable, value, children)\n"
    "\n"
    "  Exit status: 0 when every file loaded, 1 when any failed.\n"
    "  Example: vantrel-cli dump samples/office27-dp.bin\n"
    "\n"
    "check [--json] FILE...\n"
    "  Conformance findings against VESA E-EDID 1.3/1.4, CTA-861 and DisplayID,\n"
    "  one a line:\n"
    "\n"
    "    FILE: severity [id] 0xSTART-0xEND path: message\n"
    "\n"
    "  severity is error (checksums, DisplayID section checksums too, the header,\n"
    "  missing blocks, a CTA block or DisplayID section whose structure breaks),\n"
    "  warning, or note (where the standards read the bytes\n"
    "  otherwise than the field tree shows them). The range and the path are left\n"
    "  out where a finding has none; the id is stable, for scripts. Of the blocks\n"
    "  behind the announced ones, the first eight with a wrong checksum get a line\n"
    "  each and one more line counts the rest.\n"
    "\n"
    "  --json                one JSON array instead, an object per file: file,\n"
    "                        findings (each: severity, id, block, first, last,\n"
    "                        path, message)\n"
    "\n"
    "  Exit status: 0 when no file has an error, 1 when one has or a file fails.\n"
    "  Example: vantrel-cli check --json monitor.bin | grep '\"error\"'\n"
    "\n"
    "diff [--json] A B\n"
    "  Compares two EDIDs field by field; nodes are matched by their path (the\n"
    "  names from the root joined by \" > \"), the blocks and a CTA block's data\n"
    "  blocks by kind and order: a data block deleted is one \"only in A\" line,\n"
    "  and the blocks moved behind it with their bytes unchanged are no\n"
    "  difference. One line per difference, in byte order:\n"
    "\n"
    "    changed [RANGE] PATH: OLD -> NEW\n"
    "                        a node's decoded text differs (\"[RANGE] -> [RANGE]\"\n"
    "                        when it moved)\n"
    "    only in A [RANGE] PATH: TEXT\n"
    "                        a node B lacks (the top of the subtree)\n"
    "    only in B [RANGE] PATH: TEXT\n"
    "                        a node A lacks\n"
    "    bytes [RANGE] PATH: AA BB -> AA BC\n"
    "                        changed bytes no line above accounts for, PATH the\n"
    "                        innermost node around them (none behind the parsed\n"
    "                        blocks); \"only in A\" past the end of B; changes at\n"
    "                        most 16 bytes apart make one run; runs over 16\n"
    "                        bytes are counted: \"N of M bytes differ\"\n"
    "    bytes [RANGE]: N more changed byte(s) in M more run(s), not listed\n"
    "                        after the first 64 runs\n"
    "\n"
    "  --json                one object instead: a, b (the files), equal, changed\n"
    "                        (path, old, new, a_offset, a_length, b_offset,\n"
    "                        b_length), only_in_a and only_in_b (path, display,\n"
    "                        offset, length), moved (path, a_offset, b_offset,\n"
    "                        length: nodes with the same bytes elsewhere, the\n"
    "                        top of each), bytes (offset, length, differing,\n"
    "                        field, a, b: the first 16 bytes), more_bytes (runs,\n"
    "                        differing, offset, length; null when every run is\n"
    "                        listed)\n"
    "\n"
    "  Exit status as diff(1): 0 when the bytes are equal, 1 when they differ, 2\n"
    "  when a file cannot be loaded.\n"
    "  Example: vantrel-cli diff old.bin new.txt | grep '^changed'\n"
    "\n"
    "set FILE EDIT... (--output OUT | --in-place)\n"
    "  Applies the edits in order, each as the window does and with the EDID\n"
    "  parsed again after each, then saves the bytes as the window saves them:\n"
    "  to OUT (- for stdout), or over FILE itself (not standard input). Like\n"
    "  every save of raw bytes, it refuses a name read as text (below), FILE\n"
    "  itself with --in-place among them, and an OUT that is a text or XML FILE\n"
    "  itself by another name or link. The edits:\n"
    "\n"
    "    --field \"PATH=TEXT\"   a field's new text, through its encoder, typed as\n"
    "                          the tree shows it (or the bare number): for\n"
    "                          example \"EDID Base Block > Descriptor Blocks >\n"
    "                          Monitor Range Limits > Max Vertical Rate=360 Hz\"\n"
    "                          (EDID 1.4 sets the rate's offset flag above 255),\n"
    "                          \"... > Feature Support > Color Encodings=RGB\n"
    "                          4:4:4\", \"EDID Base Block > Established Timings >\n"
    "                          800x600 @ 60 Hz=Supported\"\n"
    "    --byte OFFSET=VALUE   one byte; OFFSET and VALUE each decimal or 0x hex\n"
    "                          (--byte 0x15=52, the width in cm, and --byte\n"
    "                          21=0x34 are one edit; without 0x a value is\n"
    "                          decimal: 10 is ten, and 2A is refused); its\n"
    "                          block's checksum (and a DisplayID section's) is\n"
    "                          recomputed, a broken header warned of; a\n"
    "                          checksum byte itself is refused, and so is a\n"
    "                          DisplayID section length that would move the\n"
    "                          section's checksum onto data or past the block\n"
    "    --add-svd VIC         a short video descriptor (decimal VIC as the tree\n"
    "                          shows it, without the native flag): the CTA-861\n"
    "                          codes 1 to 127 and 193 to 219\n"
    "    --delete-svd VIC      the short video descriptor of that VIC\n"
    "    --add-dtd SPEC        a detailed timing worked out as timing does it,\n"
    "                          METHOD:WIDTHxHEIGHT@HZ or METHOD:CODE (see\n"
    "                          timing), with the image size from the screen\n"
    "                          size. For example cvt-rb2:2560x1080@75,\n"
    "                          dmt:0x52, vic:97\n"
    "    --add-dtd FIELDS      a detailed timing with the add-timing dialog's\n"
    "                          fields, KEY=VALUE separated by commas: clock (MHz),\n"
    "                          h_active, h_blank, h_sync_offset, h_sync_width,\n"
    "                          h_image_mm, v_active, v_blank, v_sync_offset,\n"
    "                          v_sync_width, v_image_mm, interlaced,\n"
    "                          h_sync_positive, v_sync_positive (yes, no); a\n"
    "                          field not given keeps the dialog's value, and an\n"
    "                          empty list is refused\n"
    "                          In either form, as in the dialog, a timing with an\n"
    "                          active size of 0, or whose sync offset and width\n"
    "                          run past the blanking (horizontal or vertical), is\n"
    "                          refused; one outside the range limits is added\n"
    "                          with a warning\n"
    "    --delete-dtd N        the block's \"Extension DTD N\"; with --block naming\n"
    "                          a DisplayID block, its timing N\n"
    "    --delete-dtd PATH     the DisplayID timing at PATH\n"
    "    --edit-dtd \"PATH=SPEC\"\n"
    "                          replaces the detailed timing at PATH (a node path\n"
    "                          as dump --json gives it, in the base block or a\n"
    "                          CTA-861 block) in its slot, SPEC either form that\n"
    "                          --add-dtd takes, refused and warned of as there:\n"
    "                          a formula or code keeps the timing's image size,\n"
    "                          a field not given keeps the timing's value; its\n"
    "                          borders and stereo mode stay.\n"
    "                          PATH ends at the first '=' after a whole node\n"
    "                          path. For example \"EDID Base Block > Descriptor\n"
    "                          Blocks > Detailed Timing 1=cvt-rb:2560x1440@75\"\n"
    "                          An unused base block slot (a Dummy Descriptor)\n"
    "                          takes the timing in its place: a custom mode in\n"
    "                          a free slot, its fields starting where\n"
    "                          --add-dtd's do\n"
    "    --set-descriptor \"PATH=KIND[:TEXT]\"\n"
    "                          makes the base block slot at PATH a descriptor of\n"
    "                          KIND: timing[:SPEC] (as --add-dtd takes it; the\n"
    "                          dialog's starting timing without), range-limits\n"
    "                          (rates and clock that cover the base block's\n"
    "                          timings), name:TEXT, serial:TEXT, text:TEXT (up\n"
    "                          to 13 ASCII characters) or dummy. The first slot,\n"
    "                          while it holds the preferred timing, stays a\n"
    "                          timing. For example \"EDID Base Block > Descriptor\n"
    "                          Blocks > Dummy Descriptor=name:DESK 2\"\n"
    "    --make-preferred PATH moves the detailed timing at PATH (base block or\n"
    "                          CTA-861 block) to the first timing slot of its\n"
    "                          block, the timings before it one slot on: in the\n"
    "                          base block, the preferred timing. For example\n"
    "                          \"EDID Base Block > Descriptor Blocks > Detailed\n"
    "                          Timing 2\"\n"
    "    --delete-data-block PATH\n"
    "                          removes the data block at PATH from its CTA-861\n"
    "                          block; what follows moves down, the DTD offset\n"
    "                          with it. For example \"CTA-861 Extension Block >\n"
    "                          Data Blocks > Audio Data Block\"\n"
    "    --preset NAME         one edit of many fields: force-rgb clears YCbCr\n"
    "                          support everywhere a driver reads it (the CTA-861\n"
    "                          4:4:4 and 4:2:2 flags, an EDID 1.4 digital base\n"
    "                          block's colour encodings, DC_Y444 and the 4:2:0\n"
    "                          deep colour flags) and deletes the 4:2:0 blocks\n"
    "    --add-data-block HEX  a data block as hex bytes, the header byte first,\n"
    "                          behind the last data block of the first CTA-861\n"
    "                          block with room (or of block N). For example\n"
    "                          --add-data-block \"E2 00 C0\", a video capability\n"
    "                          block with both quantization ranges selectable\n"
    "    --add-sad TEXT        a short audio descriptor as the tree shows one, at\n"
    "                          the end of the audio data block. For example\n"
    "                          --add-sad \"AC-3, 6ch, 32/44.1/48 kHz, max 640 kbps\"\n"
    "    --delete-sad PATH     the short audio descriptor at PATH\n"
    "    --ycbcr420-map VICS   the YCbCr 4:2:0 capability map marking those codes\n"
    "                          of the video data blocks (--ycbcr420-map 97,96);\n"
    "                          a map there gives way to it\n"
    "    --ycbcr420-vdb VICS   those codes moved from the video data blocks to\n"
    "                          the YCbCr 4:2:0 video data block (4:2:0 only)\n"
    "  The CTA-861 data blocks' fields take --field as the tree shows them: the\n"
    "  HDMI block's \"CEC Physical Address=2.0.0.0\", \"Max TMDS Clock=340 MHz\" and\n"
    "  its deep colour flags; the HDMI Forum fields' \"Max TMDS Character Rate=600\n"
    "  Mcsc\", \"Max FRL Rate=6 Gbps x 4 lanes\", \"VRR Min=48 Hz\", \"VRR Max=144\",\n"
    "  ALLM, FVA, SCDC and 4:2:0 deep colour; the FreeSync block's \"Minimum Refresh\n"
    "  Rate=48\" and \"Maximum Refresh Rate=165 Hz\"; HDR luminances in cd/m2 or as\n"
    "  the code value (\"Max Luminance=1000 cd/m2\"), EOTFs, colorimetry, video\n"
    "  capability, each speaker (Yes or No) and each SAD. For example\n"
    "  --field \"CTA-861 Extension Block > Data Blocks > Vendor-Specific Data Block\n"
    "  (AMD FreeSync) > Maximum Refresh Rate=165 Hz\"\n"
    "    --fix-checksums       makes every wrong checksum right: each block's and\n"
    "                          each DisplayID section's, one step\n"
    "    --add-block KIND      a new extension block behind the others: cta-861\n"
    "                          (revision 3, no data), displayid-1.3 or\n"
    "                          displayid-2.0 (an empty section); byte 126 (or an\n"
    "                          HF-EEODB's count) and a block map in block 1 count\n"
    "                          it. For example --add-block cta-861 --add-dtd\n"
    "                          cvt-rb:2560x1440@144 gives a full EDID room for a\n"
    "                          timing\n"
    "    --delete-block N      removes extension block N (1 = bytes 0x80-0xFF);\n"
    "                          the blocks behind it move up, counted and mapped\n"
    "                          as --add-block does\n"
    "    DisplayID timings: --add-dtd with --block N naming a DisplayID block adds\n"
    "                          a type I timing (DisplayID 1.x) or a type VII one\n"
    "                          (2.x) to its section, in its first such data\n"
    "                          block or a new one; --edit-dtd takes a DisplayID\n"
    "                          timing's PATH. A formula or code may pass what a\n"
    "                          descriptor holds (7680 pixels, a clock above\n"
    "                          655.35 MHz). The section's and the block's\n"
    "                          checksums follow. For example --block 1 --add-dtd\n"
    "                          cvt-rb2:7680x4320@60\n"
    "    --block N             later SVD and DTD edits act on extension block N\n"
    "                          (1 = bytes 0x80-0xFF), which must be a CTA-861\n"
    "                          block of the EDID (or, for DTD edits, a DisplayID\n"
    "                          block); without it, on the first\n"
    "                          CTA-861 block that has what the edit needs (a PATH\n"
    "                          names its own block). An EDID without that block,\n"
    "                          or without any CTA-861 block, is refused saying so\n"
    "\n"
    "  A refused edit prints its message on stderr and nothing is written.\n"
    "  Exit status: 0 when saved, 1 when an edit or the save is refused.\n"
    "  Example: vantrel-cli set monitor.bin --output fixed.bin --field \"EDID Base\n"
    "  Block > Descriptor Blocks > Monitor Name=DESK 1\" --add-svd 16 --add-dtd\n"
    "  cvt-rb:2560x1440@144 --add-dtd\n"
    "  clock=74.25,h_active=1280,h_blank=370,v_active=720,v_blank=30\n"
    "  Example: vantrel-cli set broken.bin --in-place --fix-checksums\n"
    "  Example: vantrel-cli set monitor.bin --output two.bin --delete-block 2\n"
    "\n"
    "export --format hex|c|xml|bin FILE [--output OUT]\n"
    "  Writes the EDID bytes of FILE in another form, to stdout (without --output,\n"
    "  or with --output -) or saved as OUT:\n"
    "\n"
    "    hex                 16 upper-case hex pairs a line; File > Open reads it\n"
    "                        as .txt, and the window's paste takes it\n"
    "    c                   a C array, \"/* N bytes */ static const unsigned char\n"
    "                        edid[N]\", 16 values a line; the paste takes the\n"
    "                        values between the braces\n"
    "    xml                 <BLOCK0>...</BLOCK0> per 128-byte block in an <EDID>\n"
    "                        root; File > Open reads it as .xml\n"
    "    bin                 the bytes themselves (not to a terminal, below)\n"
    "\n"
    "  Example: vantrel-cli export --format xml monitor.bin --output monitor.xml\n"
    "\n"
    "timing METHOD WIDTHxHEIGHT@HZ|CODE [--interlaced] [--json]\n"
    "  A timing without any EDID, and the 18-byte detailed timing descriptor that\n"
    "  holds it (image size 0; the clock in its 10 kHz steps). METHOD is one of\n"
    "\n"
    "    cvt                 VESA CVT 1.2, standard blanking (width rounded down\n"
    "                        to 8)\n"
    "    cvt-rb              CVT reduced blanking\n"
    "    cvt-rb2             CVT reduced blanking v2 (any width; progressive\n"
    "                        only)\n"
    "    gtf                 VESA GTF with its default parameters\n"
    "\n"
    "  each with WIDTHxHEIGHT@HZ (a fraction allowed); with --interlaced, or\n"
    "  \"i\" after the height, an interlaced frame of two fields, HZ then the\n"
    "  field rate as every timing shows it: 1920x1080i@60 is 60 fields (30\n"
    "  frames, the rate the VESA formulas take) a second (an odd HEIGHT, which\n"
    "  two equal fields cannot make, is refused). Or one of\n"
    "\n"
    "    dmt                 a VESA DMT mode by its ID, 0x01 to 0x58 (decimal or\n"
    "                        0x hex)\n"
    "    vic                 a CTA-861 video code, 1 to 127 and 193 to 219 (at\n"
    "                        the whole rate, 60 not 59.94 Hz, but for 640x480\n"
    "                        and the 480-line formats)\n"
    "    hdmi-vic            an HDMI VIC of the HDMI vendor block, 1 to 4\n"
    "\n"
    "  One member a line, NAME: VALUE: method, name, summary, pixel_clock_mhz,\n"
    "  h_active, h_front_porch, h_sync_width, h_back_porch, h_blank, h_total,\n"
    "  h_sync_polarity (+ or -), the same for v (lines of one field when\n"
    "  interlaced), interlaced, h_rate_khz, v_rate_hz (the field rate) and\n"
    "  descriptor (the 18 bytes in hex).\n"
    "\n"
    "  --json                one object with the same members instead; descriptor\n"
    "                        null and descriptor_refused saying why where the\n"
    "                        timing does not fit one\n"
    "\n"
    "  Exit status: 0, or 1 when there is no such timing or it does not fit a\n"
    "  descriptor (its members are printed all the same).\n"
    "  Example: vantrel-cli timing cvt-rb2 2560x1080@75\n"
    "           vantrel-cli timing dmt 0x52 --json\n"
    "           vantrel-cli timing vic 97\n"
    "\n"
    "list [--json]\n"
    "  The display connectors in /sys/class/drm, one a line: name, status, enabled,\n"
    "  EDID size, and the EDID's summary line (or a note why it did not load).\n"
    "  Exit status 1 when there are none.\n"
    "\n"
    "  --json                one JSON array instead, an object per connector:\n"
    "                        name, status, enabled (null where unreadable),\n"
    "                        bytes, summary\n"
    "\n"
    "  Example: vantrel-cli list --json\n"
    "\n"
    "read CONNECTOR [--output OUT]\n"
    "  The EDID bytes the kernel read from the display on CONNECTOR, to stdout or\n"
    "  saved as OUT. CONNECTOR is named as list shows it, or without its \"cardN-\"\n"
    "  prefix where that names one connector only (HDMI-A-1 for card0-HDMI-A-1);\n"
    "  a name that several cards have is refused with their full names, exit\n"
    "  status 2. Exit status 1 when it has no EDID, or when there is no such\n"
    "  connector.\n"
    "  Example: vantrel-cli read HDMI-A-1 --output monitor.bin\n"
    "\n"
    "  A saved EDID can stand in for what the display reports: override below\n"
    "  does it. By hand, copy it to /usr/lib/firmware/edid/monitor.bin and boot\n"
    "  with the kernel parameter drm.edid_firmware=HDMI-A-1:edid/monitor.bin,\n"
    "  naming the connector without its \"cardN-\" prefix. Where the graphics\n"
    "  driver loads from the initramfs, the file has to be in the initramfs too.\n"
    "\n"
    "override try CONNECTOR FILE [--revert-after SECONDS]\n"
    "  Gives the kernel the EDID in FILE (raw bytes) for CONNECTOR until the next\n"
    "  boot: writes it to /sys/kernel/debug/dri/N/CONNECTOR/edid_override, probes\n"
    "  the connector (\"detect\" to /sys/class/drm/cardN-CONNECTOR/status, and \"1\"\n"
    "  to the driver's trigger_hotplug where it has one), then asks \"Keep this\n"
    "  EDID on CONNECTOR? [y/N]\". Unless the answer is yes within SECONDS (15 by\n"
    "  default, at most 3600), and on end of input, SIGINT, SIGTERM, SIGHUP or\n"
    "  SIGQUIT, it goes back: the override the connector had, or \"reset\", and a\n"
    "  probe. A display that goes black comes back by itself. Where debugfs is\n"
    "  not mounted, or the kernel has no edid_override for the connector, it says\n"
    "  so and what to do; it mounts nothing. Exit status 0 when kept, 1 when it\n"
    "  went back or could not try.\n"
    "  Example: vantrel-cli override try HDMI-A-1 fixed.bin --revert-after 30\n"
    "\n"
    "override reset CONNECTOR\n"
    "  Drops a kept override (\"reset\", then a probe): the kernel uses what the\n"
    "  display reports again.\n"
    "  Example: vantrel-cli override reset HDMI-A-1\n"
    "\n"
    "override install CONNECTOR FILE\n"
    "  Makes the kernel read the EDID in FILE for CONNECTOR at every boot:\n"
    "\n"
    "    firmware            /usr/lib/firmware/edid/vantrel-CONNECTOR.bin, written\n"
    "                        atomically, mode 0644 (CONNECTOR as the kernel names\n"
    "                        it, without \"cardN-\")\n"
    "    module              where drm is a loadable module:\n"
    "                        /etc/modprobe.d/vantrel-edid.conf, \"options drm\n"
    "                        edid_firmware=CONNECTOR:edid/vantrel-CONNECTOR.bin\",\n"
    "                        every installed connector in one list\n"
    "    built-in            where drm is built into the kernel: the GRUB drop-in\n"
    "                        /etc/default/grub.d/vantrel-edid.cfg (normal boot\n"
    "                        entries only), then update-grub; where neither fits,\n"
    "                        the exact parameter to add, and nothing installed\n"
    "    initramfs           the hook /etc/initramfs-tools/hooks/vantrel-edid\n"
    "                        copies the files into the initramfs, then\n"
    "                        update-initramfs -u\n"
    "\n"
    "  A drm.edid_firmware already on the running kernel's command line\n"
    "  (/proc/cmdline), in another modprobe.d file or in GRUB's configuration is a\n"
    "  conflict: it is shown, and nothing is written.\n"
    "  Example: vantrel-cli override install HDMI-A-1 fixed.bin\n"
    "\n"
    "override remove CONNECTOR|--all\n"
    "  Removes exactly what install wrote for CONNECTOR (for every connector with\n"
    "  --all), writes the parameter without it, and runs the same update commands:\n"
    "  no file of Vantrel's is left once the last one goes. A CONNECTOR that is no\n"
    "  longer there can be named too.\n"
    "  Example: vantrel-cli override remove --all\n"
    "\n"
    "override list [--json]\n"
    "  Whether drm is a module or built in; per connector, the EDID installed for\n"
    "  it, the file the running kernel's parameter gives it\n"
    "  (/sys/module/drm/parameters/edid_firmware), and a live override in debugfs\n"
    "  (which only root can read).\n"
    "\n"
    "  --json                one object instead: drm, drm_evidence, kernel_release,\n"
    "                        boot_files, running_parameter, connectors (each:\n"
    "                        name, kernel_name, installed, installed_bytes,\n"
    "                        installed_summary, kernel_uses, live_override_bytes,\n"
    "                        live_override_unknown)\n"
    "\n"
    "  Example: vantrel-cli override list --json\n"
    "\n"
    "  Whatever changes the system needs root (su -c, sudo, or pkexec as the window\n"
    "  uses it), and prints each change before it makes it; a failed step (a full\n"
    "  disk, update-initramfs exiting non-zero, a stop signal) puts back what it\n"
    "  had changed. The connector must be one /sys/class/drm lists; FILE must be an\n"
    "  EDID (the header, every block's and DisplayID section's checksum, whole\n"
    "  128-byte blocks, at most 256), read once; no path of Vantrel's own is\n"
    "  followed through a symbolic link.\n"
    "\n"
    "Raw bytes (read, export --format bin, set --output -) are not written to a\n"
    "terminal: with stdout a terminal, the command is refused as a usage error\n"
    "(exit status 2) before it reads anything; give --output FILE, or a pipe\n"
    "(vantrel-cli read HDMI-A-1 | xxd). Nor are they saved under a name that\n"
    "File > Open reads as text, .txt, .edid or .xml (read, export --format bin,\n"
    "set): the file would not open again. That is refused the same way; give a\n"
    ".bin name, or write the text form with export --format hex or xml.\n"
    "\n"
    "An option other than an edit of set may be given once. Exit status 2 for a\n"
    "usage error; a failed write of the output gives 1 (2 for diff), as does\n"
    "anything else that stops a command (\"vantrel-cli: out of memory\").\n"
    "\n"
    "Options:\n"
    "  --help, -h            show this text (every command takes it)\n"
    "  --                    end of options; later arguments are operands\n"
    "\n"
    "Environment:\n"
    "  VANTREL_SYSTEM_ROOT   when set, a folder that stands for / to list, read and\n"
    "                        override: its sys, proc, etc, usr/lib/firmware and\n"
    "                        lib/modules replace the system's (a fake system for\n"
    "                        tests)\n";

// The order of the pieces matters. HELP_AFTER_USAGE begins with two more "or:" lines, which
// continue the list that synopses() started, so nothing may come between them. HELP_AFTER_FORMS
// speaks of "any form above" and therefore has to follow the list of file forms; it also brings
// the blank line that closes that list.
std::string help_text() {
    // The explicit std::string conversions are needed because a string and a string_view cannot be
    // joined with + in the C++ standards up to C++23.
    return synopses("Usage: ", "  or:  ") + std::string(HELP_AFTER_USAGE) + std::string(vantrel::FILE_FORMS_HELP) +
           std::string(HELP_AFTER_FORMS);
}

}  // namespace

namespace cli {

// The short form that usage_error() prints under the problem, on stderr. It lives here rather than
// beside its caller because it is built from COMMANDS, which is visible in this file only. Unlike
// the help it indents further lines with blanks, not with "or:", as no man page is made from it.
std::string usage_text() {
    // --help and --version are no rows of COMMANDS, because run() handles them before it looks at
    // the table, so their line is added by hand. Its seven leading blanks match the indent passed
    // to synopses().
    return synopses("Usage: ", "       ") + "       vantrel-cli --help | --version\n";
}

}  // namespace cli

namespace {

// Decides by the first argument alone: help, then version, then the table of commands. Options in
// front of the command's name are therefore not supported: "vantrel-cli --json dump a.bin" is
// refused as an unknown command '--json'. The result is the exit status.
int run(int argc, char** argv) {
    // Leaves out argv[0], the program's name. With argc 1 both ends of the range meet and the
    // vector is empty.
    std::vector<std::string> args(argv + 1, argv + argc);
    // Has to come before the tests below, which read args[0] without checking that it exists.
    if (args.empty()) return cli::usage_error("no command given");
    // Further arguments are ignored here, so "vantrel-cli help dump" prints the whole text, not a
    // part for dump. The plain word "help" works only in this place; behind a command it is an
    // ordinary argument, such as a file of that name.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        cli::write_out(stdout, help_text());
        // Even the help goes through finish_output(), so a full disk behind "vantrel-cli --help >
        // help.txt" gives status 1 instead of 0 with a file cut short. The man page build reads
        // this output too.
        return cli::finish_output(cli::EXIT_OK);
    }
    if (args[0] == "--version") {
        // Stricter than help: "vantrel-cli --version dump" is a usage error with status 2 and
        // prints no version.
        if (args.size() > 1) return cli::usage_error("--version takes no arguments");
        cli::write_out(stdout, fmt::format("vantrel-cli {}\n", VANTREL_VERSION));
        return cli::finish_output(cli::EXIT_OK);
    }
    for (const Command& command : COMMANDS) {
        // The whole name has to match, with its case: neither "Dump" nor "du" finds dump.
        if (args[0] != command.name) continue;
        // Commands expect their own arguments from index 0: "timing cvt 1920x1080@60" reaches
        // run_timing as "cvt" and "1920x1080@60". `command` refers to the table and not into
        // `args`, so it stays valid after the erase. From here on args[0] is no longer the
        // command's name and may not exist.
        args.erase(args.begin());
        // Looks for a request for help before the command parses anything, so no OptionRule table
        // needs to list --help. It also wins over mistakes elsewhere: "diff --bogus --help" shows
        // the help with status 0, where parse_args would have refused --bogus. Only a whole
        // argument counts, so "--output=-h" passes through to the command.
        for (const std::string& a : args) {
            // Follows the rule of parse_args that "--" ends the options: "dump -- -h" loads a file
            // named -h instead of showing the help. The "--" itself stays in `args`, because
            // parse_args has to see it as well.
            if (a == "--") break;
            if (a == "--help" || a == "-h") {
                cli::write_out(stdout, help_text());
                return cli::finish_output(cli::EXIT_OK);
            }
        }
        // The status is returned as it comes, and nothing after this line flushes stdout or looks
        // for a failed write. A command therefore has to end through finish_output() itself, as
        // run_timing does; one that returned EXIT_OK directly would report success for output that
        // was lost.
        return command.run(args);
    }
    // Reached only when no row matched, since a match returns from inside the loop. The usage
    // lines that usage_error() adds list the names that would have worked.
    return cli::usage_error(fmt::format("unknown command '{}'", vantrel::text::visible(args[0])));
}

}  // namespace

// Whatever a command did not catch still ends in the program's own message.
int main(int argc, char** argv) {
    // Wraps the whole of run(), building the argument list and the help text included, so an
    // exception from there ends in a message and a status rather than in std::terminate and an
    // abort.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // A literal handed to fputs, because formatting a message with fmt::format builds a string
        // and could need the very memory that has just run out.
        std::fputs("vantrel-cli: out of memory\n", stderr);
    } catch (const std::exception& e) {
        // The text of the exception is an argument and not the format itself, so a percent sign in
        // it, from a file name for example, is printed as it stands.
        std::fprintf(stderr, "vantrel-cli: %s\n", e.what());
    } catch (...) {
        std::fputs("vantrel-cli: unknown error\n", stderr);
    }
    // Reached from the handlers only, since the try block returns. Output written before the
    // exception is still flushed when the program exits, so stdout may hold the beginning of a
    // result, and the status is what marks it as incomplete. It is 1 whichever command ran: one
    // that uses 1 for an answer of its own, as diff does for files that differ, has to catch its
    // exceptions itself to give another number.
    return cli::EXIT_FAILED;
}
