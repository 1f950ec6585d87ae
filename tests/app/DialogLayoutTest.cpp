// The four dialogs as windows: tool windows centred on their owner, at
// least their designed size, and laid out so that a larger font or longer
// texts make them larger instead of clipping a control.
#include <QDialog>
#include <functional>
#include <type_traits>

#include "MainFormFixture.h"
#include "core/db/store/Favorites.h"
#include "dialogs/AboutForm.h"
#include "dialogs/FavManagerForm.h"
#include "dialogs/InfoForm.h"
#include "dialogs/OptionsForm.h"
#include "support/DialogTestSupport.h"

using namespace mainformtest;

namespace {

// Runs four dialogs modally and checks their size, position and clipping while they are open. The
// table pairs each dialog with its designed size and a function from runner that hides how it is
// built and started. Both tests first store long texts, a favourite and a changelog, so that the
// dialogs have content to lay out. They then register the checks with whenModal before calling
// run, because run blocks until the dialog ends, and afterwards verify the returned flag.
struct DialogCase {
    // Serves both as the expected window title and as the label in failure messages.
    const char* name;
    QSize designed;
    // Creates the dialog, lets font apply to it and runs it modally.
    std::function<void(QWidget* owner, const QFont* font)> run;
};

// The arguments are captured by copy, so the returned function stays usable after runner has
// ended. Each call builds a new dialog and destroys it on return.
template <class Form, class... Args>
std::function<void(QWidget*, const QFont*)> runner(Args... args)
{
    return [=](QWidget* owner, const QFont* font) {
        Form dialog(owner);
        if (font) dialog.setFont(*font);
        // Discarded branches are not instantiated, so a form needs only the call its branch makes:
        // Execute() for the options, exec() for TAboutForm, Execute("Demo") for the other two.
        if constexpr (sizeof...(Args) == 0) {
            if constexpr (std::is_same_v<Form, TOptionsForm>)
                dialog.Execute();
            else
                dialog.exec();
        } else {
            dialog.Execute(args...);
        }
    };
}

// A database whose texts run to the lengths the format allows.
std::string longTextManifest()
{
    std::string json = qdtest::demoManifest("Demo");
    auto replace = [&](const std::string& from, const std::string& to) {
        // Replaces the first match only. A text missing from the manifest makes find return npos,
        // and replace then throws std::out_of_range.
        json.replace(json.find(from), from.size(), to);
    };
    replace("\"Verlag\"", "\"Verlag für recht lange Herausgebernamen & Co. KG\"");
    replace("\"Testdatenbank\"",
            "\"Eine Beschreibung, die über mehrere Zeilen läuft und noch ein gutes Stück weitergeht.\"");
    replace("\"http://example.org/artikel/\"", "\"http://www.example.org/ein/recht/langer/pfad/zu/den/artikeln/\"");
    return json;
}

} // namespace

class DialogLayoutTest : public QObject {
    Q_OBJECT

    QList<DialogCase> cases()
    {
        // Built outside the private slots, which Qt Test would run as tests.
        return {
            {"Optionen", QSize(401, 287), runner<TOptionsForm>()},
            {"Favoriten verwalten", QSize(354, 240), runner<TFavManagerForm>(std::string("Demo"))},
            {"Datenbank-Informationen", QSize(434, 375), runner<TInfoForm>(std::string("Demo"))},
            {"Info", QSize(425, 361), runner<TAboutForm>()},
        };
    }

private slots:
    void toolWindowsCentredOnTheirOwner()
    {
        Fixture f;
        f.install("Demo", longTextManifest());
        qd::TQDFavorites("Demo").Add(7);
        qdtest::writeFile(qd::ChangelogFile(), "0.1.0\n- Erste Fassung\n");
        QWidget owner;
        owner.setGeometry(150, 100, 500, 400);
        owner.show();
        // The frame geometry compared below is dependable only once the owner is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        for (const DialogCase& c : cases()) {
            auto ran = apptest::whenModal([&](QDialog* d) {
                QCOMPARE(d->windowTitle(), QString::fromUtf8(c.name));
                QVERIFY(d->windowFlags().testFlag(Qt::Tool));
                QVERIFY(d->isModal());
                QVERIFY(d->minimumWidth() >= c.designed.width() && d->minimumHeight() >= c.designed.height());
                QVERIFY(d->width() >= c.designed.width() && d->height() >= c.designed.height());
                const QPoint offset = d->frameGeometry().center() - owner.frameGeometry().center();
                // The sum |dx| + |dy| may reach 2, which leaves room for rounding of the integer
                // centres: (1, 1) passes, (2, 1) does not.
                QVERIFY2(offset.manhattanLength() <= 2, c.name);
                apptest::verifyNothingClipped(d, QString::fromUtf8(c.name));
            });
            c.run(&owner, nullptr);
            QVERIFY2(*ran, c.name);
        }
    }

    void largerFontsEnlargeInsteadOfClipping()
    {
        Fixture f;
        f.install("Demo", longTextManifest());
        qd::TQDFavorites("Demo").Add(7);
        qdtest::writeFile(qd::ChangelogFile(), "0.1.0\n- Erste Fassung\n");
        QFont large = QApplication::font();
        // Scales by 1.8, so 10 points become 18. This needs a font sized in points, as pointSizeF
        // returns -1 for one sized in pixels.
        large.setPointSizeF(large.pointSizeF() * 1.8);
        for (const DialogCase& c : cases()) {
            auto ran = apptest::whenModal([&](QDialog* d) {
                // Growth in one direction is enough: a dialog may become taller and keep its
                // width.
                QVERIFY2(d->minimumWidth() > c.designed.width() || d->minimumHeight() > c.designed.height(), c.name);
                apptest::verifyNothingClipped(d, QString::fromUtf8(c.name));
            });
            c.run(nullptr, &large);
            QVERIFY2(*ran, c.name);
        }
    }
};

QUILLDEX_TEST_MAIN(DialogLayoutTest)
#include "DialogLayoutTest.moc"
