#pragma once

class AppContext;

// Brings the program up on its application folder: the main menu's start-up sequence, then the
// menu on screen. A missing data folder or template gets a Japanese message naming it.
class Startup {
public:
    // False when the program cannot run; the message has been shown then.
    static bool run(AppContext& context);
};
