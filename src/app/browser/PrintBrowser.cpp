// Printing the page shown in the browser, after the print dialog.
#include <QEventLoop>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include "common/Application.h"
#include "browser/ChatBrowser.h"
#include "common/Prompt.h"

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

void tell(const QString& text)
{
    prompt().information(QuilldexApplication::title(), text);
}

// Prints and waits for the end of the job: the printer must live until then.
bool printAndWait(TBrowserView* browser, QPrinter& printer)
{
    QPointer<TBrowserView> guard(browser);
    bool ok = false;
    bool done = false;
    QEventLoop loop;
    QObject::connect(browser, &QWebEngineView::printFinished, &loop, [&](bool success) {
        ok = success;
        done = true;
        loop.quit();
    });
    QObject::connect(browser, &QObject::destroyed, &loop, &QEventLoop::quit);
    browser->print(&printer);
    if (!done) loop.exec();
    return guard && ok;
}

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
    QPrinter printer(QPrinter::HighResolution);
    // The view prints pages as images; 300 dpi keeps them sharp and the job small.
    printer.setResolution(300);
    if (!dialogRunner()(printer, browser->window())) {
        tell(QStringLiteral("Abbruch durch User"));
        return;
    }
    browser->printing_ = true;
    QPointer<TBrowserView> guard(browser);
    const bool ok = printAndWait(browser, printer);
    if (guard) guard->printing_ = false;
    if (!ok) tell(QStringLiteral("Fehler!!!"));
}
