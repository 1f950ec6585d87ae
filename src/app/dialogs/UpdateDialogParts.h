#pragma once
// Pieces the update, install and feedback dialogs share: named controls,
// status bars with fixed panels, and the progress bar that lives in a panel.
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QString>
#include <initializer_list>
#include <vector>

#include "common/Named.h"
#include "core/update/QDUpdate.h"
#include "work/Job.h"

namespace dialogs {

using ::named;

inline QString utf8(const char* text) { return QString::fromUtf8(text); }

// A status bar whose panels have the given widths; the last one also takes
// what is left. The panels are named <bar>Panel0, <bar>Panel1, ...
inline std::vector<QLabel*> addStatusPanels(QStatusBar* bar, std::initializer_list<int> widths)
{
    std::vector<QLabel*> panels;
    int i = 0;
    for (const int width : widths) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(bar->objectName() + QStringLiteral("Panel%1").arg(i));
        panel->setMinimumWidth(width);
        if (i + 1 < static_cast<int>(widths.size())) panel->setFixedWidth(width);
        panel->setFrameShape(QFrame::StyledPanel);
        bar->addWidget(panel, i + 1 == static_cast<int>(widths.size()) ? 1 : 0);
        panels.push_back(panel);
        ++i;
    }
    return panels;
}

// The progress bar (0 to 100) filling a status panel.
QProgressBar* progressBarIn(QLabel* panel, const char* name);

// Sets the maximum the update client reports and the position; a maximum of
// 0 shows an empty bar rather than Qt's busy animation.
void setProgress(QProgressBar* bar, int position, int maximum);

// For the run of one job: the update client's notices go to onMessage on
// the window's thread, its progress through the job. Set again at the start
// of every job that uses the client, as the handlers hold that run's context.
template <class OnMessage>
void reportThrough(qd::TQDUpdate& update, const TJob::Context& context, OnMessage onMessage)
{
    update.OnMessage = [&context, onMessage](qd::TQDUpdate&, qd::TUpdateMessage notice, const qd::UpdateArgs& args) {
        context.Notice([onMessage, notice, args] { onMessage(notice, args); });
    };
    update.OnProgress = [&context](qd::TQDUpdate&, int position, int maximum) { context.Progress(position, maximum); };
}

} // namespace dialogs
