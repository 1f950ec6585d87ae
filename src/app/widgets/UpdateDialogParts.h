// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialogs' shared pieces live in DialogParts; this name stays for the
// sources that still include it.
#include "widgets/DialogParts.h"
