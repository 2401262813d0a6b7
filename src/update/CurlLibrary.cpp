/*
 * Sets up curl's global state for the object's lifetime, undoing only a set-up that succeeded.
 */
#include "update/CurlLibrary.h"

#include <curl/curl.h>

CurlLibrary::CurlLibrary() : m_ready(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}

CurlLibrary::~CurlLibrary() {
    if (m_ready)
        curl_global_cleanup();
}
