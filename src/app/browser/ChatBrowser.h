// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The browser host: the embedded web view wbArticle, the object that pushes
// a page composed in memory into it, and printing.
//
// Pages travel as Windows-1252 bytes through a scheme handler of our own
// (setHtml fails silently near 1 MB and knows no charset). The view shows
// these pages and nothing else, and never runs a page's script: whatever a
// page would navigate to by itself (refresh, redirect, form) is refused; a
// clicked qd:// link reaches qdLinkClicked with the URL as written in the
// page (Qt would turn qd://57/ into qd://0.0.0.57/, so the links are read
// from the document itself), and any other clicked link goes to OpenLink,
// also one meant for a new window. The reader stays on the page.
#include <QByteArray>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <string>

class QPrinter;
class QWebEngineLoadingInfo;

// Registers the qd:// link scheme and the scheme of composed pages. Call
// once before the QApplication exists.
void registerQdScheme();

class TBrowserView : public QWebEngineView {
    Q_OBJECT
public:
    using QdLinkClicked = std::function<void(const QString& urlAsWritten)>;

    explicit TBrowserView(QWidget* parent = nullptr);
    ~TBrowserView() override;

    // Called for a clicked qd:// link, from the event loop just after the
    // click, so it may show pages and ask questions. Exceptions it throws
    // end in the error box.
    QdLinkClicked qdLinkClicked;

    // Replaces the document by the HTML bytes (Windows-1252). Returns at
    // once; the page loads while events are processed.
    void showDocument(const QByteArray& cp1252Html);

    // Whether the last document given or the last navigation has ended,
    // and whether it loaded.
    bool loadFinishedState() const { return finished_; }
    bool lastLoadOk() const { return lastOk_; }
    // Whether any document has been shown yet.
    bool hasDocument() const { return hasDocument_; }
    bool isPrinting() const { return printing_; }

signals:
    // The awaited load (showDocument) ended.
    void documentLoaded(bool ok);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class TBrowserPage;
    friend void PrintBrowser(TBrowserView* browser);

    // The navigation hook of the page; returns whether to navigate.
    bool navigationRequested(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);
    // A link the reader clicked, followed once the engine's call stack is left.
    void followLink(const QUrl& url);
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void startPendingLoad(quint64 serial);
    void markRejected(const QUrl& url);
    void endRejection();

    QUrl pageUrl_;                  // the latest document given
    QUrl awaited_;                  // the load whose end waitForLoad waits for
    QUrl rejected_;                 // the navigation refused last
    bool rejectionPending_ = false; // ... and the engine has not reported its end yet
    bool loadDeferred_ = false;     // a document waits for that end
    quint64 rejectionToken_ = 0;
    bool awaitedStarted_ = false; // the engine reported the start of the awaited load
    int reloads_ = 0;             // loads of the latest document repeated
    quint64 serial_ = 0;
    bool finished_ = true;
    bool lastOk_ = true;
    bool hasDocument_ = false;
    bool printing_ = false;
};

// The host object of one page: it never owns the view.
class TChatBrowser {
public:
    explicit TChatBrowser(TBrowserView* browser);
    ~TChatBrowser() = default;
    TChatBrowser(const TChatBrowser&) = delete;
    TChatBrowser& operator=(const TChatBrowser&) = delete;

    // Replaces the document by Text (Windows-1252 HTML, any size).
    void LoadHTML(const std::string& cp1252Html);

    TBrowserView* Browser() const { return browser_; }

private:
    TBrowserView* browser_;
};

// A URL as the view reports it (linkHovered, url()) in the form written in
// the page; qd:// links travel in a wrapper until they are clicked.
QString linkAsWritten(const QString& reportedUrl);

// Prints the document shown after the print dialog. Outcomes go through
// prompt(): "Drucken nicht möglich", "Abbruch durch User", "Fehler!!!".
void PrintBrowser(TBrowserView* browser);

// The print dialog: fills in the printer and returns false when cancelled.
using PrintDialogRunner = std::function<bool(QPrinter& printer, QWidget* parent)>;
// Installs another print dialog (tests); an empty runner restores QPrintDialog.
void setPrintDialogRunner(PrintDialogRunner runner);
