// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dark pages: a style sheet of our own that every page shown gets after the
// database's, so it wins. The engine's forced dark rendering can only be
// chosen before the engine starts; this can be switched while a page shows.
// Marked search hits stay dark on light, as bright as on a light page.
#include <QString>

class QWebEnginePage;
class QWebEngineProfile;

// Every page the profile loads from now on is dark, or light again.
void setDarkPages(QWebEngineProfile* profile, bool dark);
// Styles the document the page shows now, without loading it again.
void restyleDarkPage(QWebEnginePage* page, bool dark);
// The id of the style element in a dark document.
inline const QString kDarkStyleId = QStringLiteral("quilldex-dunkel");
