#pragma once

// The operation check the command line turns on: reference PDFs and the update server are the
// test ones. The caution label shows while either is on.
struct CheckMode {
    bool pdf = false;
    bool server = false;

    bool active() const { return pdf || server; }
};
