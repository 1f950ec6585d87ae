// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The wiring of the update client's notices to a running job.
#include "core/update/QDUpdate.h"
#include "work/Job.h"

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
