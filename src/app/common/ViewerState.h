// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the panes may read of the main window's state. Only the main window
// changes it; a pane that wants it changed says so through a signal.
#include <cstdint>
#include <string>

class ViewerState {
public:
    // The open database; empty before the first one is opened.
    virtual const std::string& CurrentDB() const = 0;
    // -1: nothing printable shown yet; 0: the page is no article of the open
    // database; otherwise the id of the article of the open database shown.
    virtual int32_t CurrentArticleID() const = 0;
    // True while articles are being fetched: nothing may be shown meanwhile.
    virtual bool Busy() const = 0;

protected:
    ~ViewerState() = default;
};
