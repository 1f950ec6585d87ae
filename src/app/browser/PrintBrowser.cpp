// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the page shown in the browser, after the print dialog.
#include <QPrintDialog>
#include <QPrinter>
#include <memory>

#include "browser/ChatBrowser.h"
#include "common/Application.h"
#include "common/Prompt.h"
#include "common/SlotGuard.h"

namespace {

bool runQtPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

PrintDialogRunner& dialogRunner()
{
    static PrintDialogRunner runner = runQtPrintDialog;
    return runner;
}

void tell(const QString& text) { prompt().information(QuilldexApplication::title(), text); }

} // namespace

void setPrintDialogRunner(PrintDialogRunner runner)
{
    dialogRunner() = runner ? std::move(runner) : PrintDialogRunner(runQtPrintDialog);
}

void PrintBrowser(TBrowserView* browser)
{
    if (!browser || !browser->hasDocument()) return;
    // A document still loading, or a print still running, cannot be printed.
    if (browser->isPrinting() || !browser->loadFinishedState()) {
        tell(QStringLiteral("Drucken nicht möglich"));
        return;
    }
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    // The view prints pages as images; 300 dpi keeps them sharp and the job small.
    printer->setResolution(300);
    if (!dialogRunner()(*printer, browser->window())) {
        tell(QStringLiteral("Abbruch durch User"));
        return;
    }
    // The view prints beside the window and reports the end with
    // printFinished; the printer lives until then, or until the view goes
    // and takes the connection's context with it.
    browser->printing_ = true;
    QObject* context = std::make_unique<QObject>(browser).release();
    QObject::connect(browser, &QWebEngineView::printFinished, context, guarded([browser, context, printer](bool ok) {
                         browser->printing_ = false;
                         context->deleteLater();
                         if (!ok) tell(QStringLiteral("Fehler!!!"));
                     }));
    browser->print(printer.get());
}
