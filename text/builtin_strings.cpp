// The US English string table compiled into the program.
#include "text/string_table.h"

#include <utility>

namespace zp {
namespace {

// One built-in text and the id callers ask for it by.
struct Entry {
    int id;
    // Each points at a string literal, which lasts for the whole run whatever Set keeps.
    const char* text;
};

// Ids ascend within each group, and each group has its own range. Button captions follow the
// stated rule: button id 7 gives 9000 + 1 + 6 = 9007, "Yes". Mode names are 20000 plus the mode
// value, and accuracy state 4 gives 20101 + 4 = 20105, "Good". Texts holding %s or %2d are
// printf-style formats: 20300 needs two integers, 20400 five strings, and 21323 and 21324 two
// strings each. A caller must pass exactly as many matching arguments as the text has.
constexpr Entry kEntries[] = {
    // Button captions of the message box, 9000 + 1 + (button id - 1).
    {9001, "OK"},
    {9002, "Cancel"},
    {9003, "Abort"},
    {9004, "Retry"},
    {9005, "Ignore"},
    {9006, "Help"},
    {9007, "Yes"},
    {9008, "No"},
    {9009, "Details"},

    // Errors, warnings and questions.
    {10000, "Unknown error."},
    {10001, "Operating system internal error.\nPlease restart application."},
    {10002, "Not enough memory.\nPlease close other applications and try again."},
    {10003, "File access error.\nPlease copy source file and try again."},
    {10004, "File write error.\nPlease check the disk and try again."},
    {10005, "Can not create system tray icon.\nNo system tray icon."},
    {10010, "RF receiver dongle is not found or failed !!\nPlease check and plug it in again."},
    {10011, "Sensor not found.\nPlease check whether sensor connects to USB port.\nOr replug-in."},
    {10012, "The sensor disconnected.\nPlease plug it into USB port and try again."},
    {10013,
     "Installation is not done yet, would you like to do it now?\n\n1.Press [Yes] to do setup.\n"
     "2.Press [No] to exit."},
    {10014,
     "The installation is not complete or some files are damaged !\nWould you like to release the "
     "installed driver and re-install again from driver folder?\n\n1.Press [Yes] to do setup.\n"
     "2.Press [No] to exit."},
    {10016,
     "System error occurred while copying setup file.\nPlease reboot system and try again.\n\n"
     "Application must exit now."},
    {10017,
     "The setup INF file is not found.\nPlease copy it to DRIVER path and try again.\n\n"
     "Application must exit now."},
    {10018,
     "Please re-plug device into USB port and system will guide the installation procedure.\n\n"
     "Application will exit now, reopen application after installation complete."},
    // The first sentence stands once: repeated it read as a mistake.
    {10020,
     "Losing too many corners.\n1.Please check whether sensor aims to screen correctly or "
     "obstructed?\n2.Please check the gain level setting.\n3.Press Ctrl + M to go to manual "
     "alignment mode."},
    {10021, "Alignment is fail. Unknown error occurred.\n Press Ctrl + M to go to manual alignment mode."},
    {10022, "Alignment is bad. \n Press Ctrl + M to go to manual alignment mode."},
    {10023, "Alignment's accuracy is coarse.\nPlease check display aspect ratio setting."},
    {10024,
     "The sensor is not properly covering the full screen; green area is out of coverage!!\n"
     "Please re-adjust the sensor's position and direction then realign."},
    {10026,
     "Found too many hot spots to get good gain.\nSelect another gain level or close hot spot "
     "source then try again."},
    {10027, "Found small hot spot. This area may not be tracking."},
    {10030, "Sensor detects changes of environment light.\nPlease realign."},
    {10040, "Desktop resolution is changed.\nPlease realign."},
    {10041, "Display's aspect ratio setting has changed.\nPlease realign."},
    {10042,
     "The track gain level setting has changed.\nMust redo the track gain for good tracking "
     "performance."},
    {10050, "Application will exit now."},
    {10060, "Close %s now?"},

    // Mode names, by mode value.
    {20000, "No Sensor"},
    {20001, "Starting"},
    {20002, "Sensor Ready"},
    {20003, "Initialized"},
    {20004, "Idle"},
    {20005, "Auto Alignment"},
    {20006, "Manual Alignment"},
    {20007, "Find Threshold"},
    {20008, "Tracking"},
    {20010, "Close"},

    // Accuracy states 0 … 4.
    {20101, "Not aligned"},
    {20102, "Alignment Failed"},
    {20103, "Alignment Bad"},
    {20104, "Coarse"},
    {20105, "Good"},

    // Status line prompts.
    {20200, "Press F5/Left button/Enter to start alignment."},
    {20201, "Alignment is running. Please keep the sensor still."},
    {20202, "Please aim at the green dot and press the pen."},
    {20203, "Please wait..."},
    {20204, "System is finding gain. Please wait..."},
    {20205,
     "Sensor response rate becomes slow.\nPLease check CPU utilization or USB cable connection."},
    {20206, "Sensor is tracking."},
    {20207,
     "Adjust the sensor direction to shoot the projector display. \nPress F5/Left button/Enter to "
     "start manual-alignment."},
    {20208,
     "Adjust the sensor direction to shoot the projector display. \nPress F5/Left button/Enter to "
     "start auto-alignment."},
    {20209, "Last alignment result is poor.\n\nPlease do alignment first."},
    {20210, "Someone or something in front of the screen hides part of the board. Please step aside."},

    // Manual alignment.
    {20300,
     "Green: Input target (Please aim to green dot center then input)\nGray:Input done %2d\n"
     "Blue: Input lost %2d\nRed:Wait input"},
    {20301, "All inputs are done, Please wait to complete manual alignment."},
    {20302,
     "Input finished, but some dots are not detected.\nPress [Yes] redo input.\nPress [Nol] Finish "
     "manual alignment."},
    {20303,
     "Input is complete, but identified dot number is less than 6. Please redo input.\nPress [Yes] "
     "redo input.\nPress [No] Close applicaton."},
    {20305,
     "Either alignment fails or the accuracy is not good.\nWould you re-do by manual-alignment "
     "again?\nPress [Yes] Re-do manual alignment.\nPress [No] Close Application."},
    {20306,
     "Double input many times.\nPlease move pen to next input.\nOr turn off pen then Press [ CTRL+ Z "
     "] to check any hot spot at screen."},
    {20307,
     "Hot spot found. Please remove hot spot source.\nWould you re-do by manual-alignment again ?\n"
     "Press [Yes] Re-set manual alignment.\nPress [No] Close Application."},
    {20308,
     "No hot spot found.\nPlease input at green dot and do not click twice.\nRe-do manual "
     "alignment."},

    // Reports and the version and introduction dialogs.
    {20400,
     "Accuracy:\t%s\n\nLost corners:\t\t%s\nBad corners:\t\t%s\nMax error:\t\t%s\nAve error\t\t%s"},
    {20401, "Desktop aspect:\t%s\n\nDisplay aspect:\t%s"},
    {20402, "About us"},
    {20403, "Company Name"},
    {20404, "Product Name"},
    {20406, "Version Number"},
    {20407, "Release Date"},
    {20408, "Introduction"},
    {20409,
     "The next is an introduction about use guide.\n\nBefore use our production,please do RF "
     "pairing."},
    {20410, "Next"},

    // Option and gain level dialogs.
    {20500, "Option setting"},
    {20501, "Do not ask me"},
    {20502, "Option"},
    {20503, "Autorun when startup."},
    {20504, "Minimize to system tray."},
    {20505, "Skip align if last alignment is successful."},
    {20600, "Select Gain"},
    {20700, "Threshold Level"},
    {20702, "Gain Low"},
    {20703, "Gain Medium"},
    {20704, "Gain High"},

    // Pen button test help.
    {20800, "1.Please check whether the pen and sensor are paired. If not, please pair them now."},
    {20801, "2.If cursor is not moving, please check the battery in the pen."},

    // Display aspect dialog.
    {20901, "Display Aspect"},
    {20902, "Display Aspect"},
    {20903, "Auto detect"},

    // Pen button dialog.
    {21100, "Pen Button"},
    {21101, "Pen without receiver"},
    {21102, "The pen's light is its button"},
    {21103, "Frames to press"},
    {21104, "Frames to release"},
    {21105, "Hold for a right click (ms, 0 never)"},

    // Camera choice at start-up, when the sensor named in the settings is not plugged in.
    {21200, "Choose the sensor"},
    {21201, "The sensor named in the settings is not plugged in, but these cameras are. Choose the camera that watches the screen; it is kept as the sensor from now on."},
    {21202, "Use this camera"},
    {21203, "Cancel"},

    // Titles of the main menu, left to right.
    {21300, "&File"},
    {21301, "&Alignment"},
    {21302, "&Setting"},
    {21303, "&Help"},

    // The pen-screen choice.
    {21310, "Which monitor does the projector show? The pen works on that screen."},

    // The tray tip's line while tracking cannot move the pointer.
    {21320, "The pen cannot move the pointer"},
    // The tray tip's line while the camera is away.
    {21321, "Waiting for the camera to be plugged in again"},
    // The box for a camera another program holds: the device, then who holds it.
    {21322, "The camera %s is in use by another program. Close the program that uses it (a video call, a camera app), then choose Retry."},
    {21323, "The camera %s is in use by %s. Close that program, then choose Retry."},
    {21324, "The camera %s is in use by %s. Close those programs, then choose Retry."},
    {21325, "%s (process %s)"},
    {21326, "and"},
};

// Builds a fresh table from kEntries; BuiltinStringTable calls it only to initialise its static.
StringTable MakeBuiltin() {
    StringTable table;
    // Entries are added in table order, one Set call each, with no id checked.
    for (const Entry& entry : kEntries) {
        table.Set(entry.id, entry.text);
    }
    // Returned by value into the static that holds it.
    return table;
}

}  // namespace

// The table is built on the first call; every later call returns the same object, which lives
// until the program ends.
const StringTable& BuiltinStringTable() {
    // Initialised once under the language's own guard; read-only afterwards.
    static const StringTable table = MakeBuiltin();
    // Callers get a const reference, so nothing can change the table after it is built.
    return table;
}

}  // namespace zp
