// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialog "Optionen": the user's settings on four tabs. The controls are
// filled from the settings object when it opens and copied back on OK.
#include "dialogs/ToolDialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QWidget;

class TOptionsForm : public TToolDialog {
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget* owner);

    // Fills the controls, shows the dialog and, when it is closed with OK,
    // stores the controls in the settings and saves them. Throws
    // QDOptionsException when the file cannot be written; the new values
    // stay in effect.
    int Execute();
    // Copies the settings into the controls.
    void LoadControls();

private:
    QWidget* createGeneralTab();
    QWidget* createArticleTab();
    QWidget* createDatabaseTab();
    QWidget* createInternetTab();
    void StoreControls();

    void ValidCSS();
    void sbtnCSSClick();
    void sbtnCSSEditClick();
    void cbUseProxyClick();
    void cbLastDBClick();
    void btnResetClick();

    QTabWidget* pcOptions = nullptr;
    QCheckBox* cbFavs = nullptr;
    QCheckBox* cbHighlightNewArticles = nullptr;
    QSpinBox* sedMaxHistory = nullptr;
    QCheckBox* cbSchnelleinstieg = nullptr;
    QCheckBox* cbRatioLeftRight = nullptr;
    QCheckBox* cbUseCSS = nullptr;
    QCheckBox* cbUseCSSinDBDir = nullptr;
    QLineEdit* edCSS = nullptr;
    QToolButton* sbtnCSS = nullptr;
    QToolButton* sbtnCSSEdit = nullptr;
    QCheckBox* cbJumpToArticle = nullptr;
    QCheckBox* cbNewWindow = nullptr;
    QCheckBox* cbDarkMode = nullptr;
    QCheckBox* cbExterneInhalte = nullptr;
    QCheckBox* cbLastDB = nullptr;
    QCheckBox* cbSucheWaehrendEingabe = nullptr;
    QComboBox* cbDBs = nullptr;
    QCheckBox* cbUseProxy = nullptr;
    QLineEdit* edProxyServer = nullptr;
    QSpinBox* sedPort = nullptr;
    QCheckBox* cbLoadArticlesDirectly = nullptr;
    QSpinBox* sedFrequenz = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnClose = nullptr;
};
