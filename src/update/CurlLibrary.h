#pragma once

// curl's global state, set up when this is made and torn down when it goes. Whatever runs
// transfers makes one (the update does) and shares it with each transfer, so the state outlives
// the last of their handles however they are torn down; curl counts its own set-ups, so two
// owners at once (tests running two updates) are fine.
class CurlLibrary {
public:
    CurlLibrary();
    ~CurlLibrary();
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;

    // curl could be set up: transfers may start.
    bool ready() const { return m_ready; }

private:
    bool m_ready;
};
