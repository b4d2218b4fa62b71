/*
 * Checks the rules of the application frame: titles made from paths, the text of an error box, the
 * way of an exception from a handler to that box, the compiled-in icon, and the life of the
 * windows from their creation to the end of the loop. The error tests either put a hook in the
 * place of the box and read what it collected, or let the real modal box come up and answer it.
 * The tests that use the Application share its one instance, so a hook has to be put back when its
 * test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QResource>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "app/Application.h"
#include "app/FrameRules.h"
#include "forms/Pesquisar.h"
#include "forms/main.h"
#include "platform/core/Exception.h"
#include "platform/core/ExceptionGuard.h"
#include "tests/support/ModalBox.h"
#include "tests/support/QtPrinters.h"

namespace {

// The text is what the box would show, so it already has the closing full stop that the thrown
// message lacks.
struct ErrorBox {
    QString caption;
    QString text;
};

// Captures the error boxes the frame would show, for the life of the fixture.
class CapturedErrorBoxes {
  public:
    // The hook holds a pointer to this object, so the object must stay in place for as long as the
    // hook is set. The hook that was there before is kept for the destructor.
    CapturedErrorBoxes() {
        previous_ = Application::Instance()->SetErrorBoxHook(
            [this](const QString& caption, const QString& text) {
                boxes.push_back({caption, text});
            });
    }
    // Without this the Application would go on calling a lambda whose object is gone.
    ~CapturedErrorBoxes() { Application::Instance()->SetErrorBoxHook(previous_); }
    std::vector<ErrorBox> boxes;

  private:
    Application::ErrorBoxHook previous_;
};

TEST(FrameRules, TitleFromExecutablePath) {
    struct Case {
        const char* path;
        const char* title;
        const char* why;
    } cases[] = {
        {"/usr/bin/smsjobs", "smsjobs", "plain name"},
        {"/opt/x/SmsJobs", "Smsjobs", "letters after the first go lower case"},
        {"/opt/x/smsJOBS.exe", "smsjobs", "extension cut"},
        {"/opt/my.dir/App.v2.release", "App", "cut at the first dot of the name only"},
        {"/opt/x/.hidden", "", "a leading dot leaves nothing"},
        {"Relative", "Relative", "no separator at all"},
        {"/opt/x/ÉDIT.bin", "Édit", "non-ASCII letters follow the same rule"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // É takes two bytes in the literal. Both sides are decoded as UTF-8, so that it counts as
        // one letter, the first, and keeps its case while "DIT" becomes "dit".
        EXPECT_EQ(TitleFromExecutablePath(QString::fromUtf8(c.path)), QString::fromUtf8(c.title));
    }
}

// A letter, a digit, a colon or a slash at the end gets a full stop. The other endings in the
// table, a space and a quote among them, stay as they are, and an empty text stays empty.
TEST(FrameRules, ClosingFullStop) {
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Done.", "Done."},
        {"Wow!", "Wow!"},
        {"a,", "a,"},
        {"a-", "a-"},
        {"(x)", "(x)"},
        {"trailing ", "trailing "},
        {"letter", "letter."},
        {"digit 7", "digit 7."},
        {"colon:", "colon:."},
        {"slash/", "slash/."},
        {"", ""},
        {"quote\"", "quote\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WithClosingFullStop(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown));
    }
}

// What the box shows of a message that carries a server's text: nothing in
// it can blank the box or reorder its words, and it has a length limit.
TEST(FrameRules, ErrorBoxTextHidesControlsAndCutsLongText) {
    // Each hidden character is replaced by exactly one of these, so the text keeps its length and
    // the reader sees that something stood there.
    const QString bad = QString(QChar::ReplacementCharacter);
    struct Case {
        QString message;
        qsizetype limit;
        QString shown;
        const char* why;
    } cases[] = {
        {QString::fromUtf16(u"HTTP/1.1 500 \u202Edetcepxe\u202C ok"), 100,
         "HTTP/1.1 500 " + bad + "detcepxe" + bad + " ok.", "bidirectional override and its end"},
        {QString::fromUtf16(u"a\u202Ab\u202Bc\u202Dd\u2066e\u2067f\u2068g\u2069h"), 100,
         "a" + bad + "b" + bad + "c" + bad + "d" + bad + "e" + bad + "f" + bad + "g" + bad + "h.",
         "every embedding and isolate"},
        {QString::fromUtf16(u"x\u200Fy\u061Cz"), 100, QString::fromUtf16(u"x\u200Fy\u061Cz."),
         "marks are letters' business, not controls"},
        {QStringLiteral("500 \x1b[2J\x07\tok\x7f\u0085\u009f!"), 100,
         "500 " + bad + "[2J" + bad + bad + "ok" + bad + bad + bad + "!", "C0, DEL and C1"},
        {QString(QChar(0)) + "x", 100, bad + "x.", "a NUL does not end the text"},
        {QStringLiteral("Socket Error # 111\r\nConnection refused"), 100,
         QStringLiteral("Socket Error # 111\r\nConnection refused."), "CR LF is a line break"},
        {QStringLiteral("one\ntwo\rthree"), 100, "one\ntwo" + bad + "three.",
         "a line feed stays, a lone CR does not"},
        {QStringLiteral("ends in a bell\a"), 100, "ends in a bell" + bad,
         "the full stop is decided on the message, as sent"},
        {QString(10, u'x'), 10, QString(10, u'x') + ".", "at the limit: not cut"},
        {QString(11, u'x'), 10, QString(10, u'x') + "...", "past it: cut, no full stop added"},
        {QString(9, u'x') + QString::fromUtf16(u"\U0001F600"), 10, QString(9, u'x') + "...",
         "a surrogate pair goes whole"},
        {QString(8, u'x') + QString::fromUtf16(u"\U0001F600") + "y", 10,
         QString(8, u'x') + QString::fromUtf16(u"\U0001F600..."), "a pair before the limit stays"},
        {QString(), 10, QString(), "empty stays empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The limit counts UTF-16 code units. Nine "x" and an emoji make 11 units; a cut at 10
        // would split the pair, so nine remain before the dots. Eight "x" and the emoji make
        // exactly 10, so the pair stays and only the "y" goes.
        EXPECT_EQ(ErrorBoxText(c.message, c.limit), c.shown);
    }
    // With no limit given, 1000 units are kept: of 1500 letters the last 500 give way to the dots.
    const QString long1500 = QString(1500, u'r');
    EXPECT_EQ(ErrorBoxText(long1500), QString(1000, u'r') + "...");
}

TEST(ErrorDisplay, ExceptionInClickHandlerReachesTheBoxAndTheWindowGoesOn) {
    CapturedErrorBoxes captured;
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("go"), &window);
    int clicks = 0;
    // The way every handler of the product is connected.
    QObject::connect(button, &QPushButton::clicked, [&] {
        GuardedCall([&] {
            // Counted before the throw, so the failing click is included in the total.
            ++clicks;
            if (clicks == 1) {
                throw Exception(QStringLiteral("Something broke"));
            }
        });
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The click is delivered before this call returns, so the box has been captured by the next
    // line. The size is asserted, not just expected, because the lines after it index the list.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(captured.boxes.size(), 1u);
    EXPECT_EQ(captured.boxes[0].caption, Application::Instance()->Title());
    EXPECT_EQ(captured.boxes[0].text, QStringLiteral("Something broke."));

    // The second click does not throw. It must reach the handler, making two clicks, and add no
    // box, which shows that the first exception left the button and its connection working.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(captured.boxes.size(), 1u);
    EXPECT_FALSE(button->isDown());
}

// Throws from its handler of the first user event it gets.
class Throwing : public QObject {
    Q_OBJECT

  public:
    int events = 0;
    bool event(QEvent* e) override {
        // Events of other types take the normal way and are not counted.
        if (e->type() != QEvent::User) {
            return QObject::event(e);
        }
        // Only the first user event throws; the second is there to show that delivery went on
        // after it.
        if (++events == 1) {
            throw Exception(QStringLiteral("From the loop"));
        }
        return true;
    }
};

// The last net: an exception that escapes an event handler unguarded still
// reaches the box through notify(), and the loop goes on.
TEST(ErrorDisplay, UnguardedEventHandlerExceptionIsCaughtByTheLoop) {
    CapturedErrorBoxes captured;
    Throwing receiver;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    // Delivers both events here, in the order they were posted, without running a loop. The
    // exception of the first must be caught around that one event: if it left this call, the
    // second would not be delivered and the count would stay at 1.
    QCoreApplication::sendPostedEvents(&receiver, QEvent::User);
    EXPECT_EQ(receiver.events, 2);
    ASSERT_EQ(captured.boxes.size(), 1u);
    EXPECT_EQ(captured.boxes[0].text, QStringLiteral("From the loop."));
}

// The icon is part of every program built on the frame, not a file beside it:
// each size holds the pixels of its PNG in the source tree. Compared
// premultiplied, as the icon keeps them, so that a pixel is compared whole
// even where it is partly transparent.
TEST(FrameRules, WindowIconIsCompiledIn) {
    const QList<int> sizes = {16, 24, 32, 48, 256};
    const QIcon icon = QApplication::windowIcon();
    QList<int> offered;
    for (const QSize& size : icon.availableSizes()) {
        EXPECT_EQ(size.width(), size.height());
        offered.append(size.width());
    }
    // The order in which the icon lists its sizes is not part of the check, so they are sorted to
    // match the ascending list.
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, sizes);

    for (int size : sizes) {
        SCOPED_TRACE(size);
        const QString png = QStringLiteral(SMSJOBS_ICON_DIR "/mainicon-%1.png").arg(size);
        const QImage expected = QImage(png).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // A PNG that cannot be read gives a null image of size 0 by 0, so a wrong path stops the
        // test here and is printed.
        ASSERT_EQ(expected.size(), QSize(size, size)) << png.toStdString();
        // A coloured icon: pixels whose red and blue differ, so that channels
        // taken in the wrong order would not go unseen.
        bool coloured = false;
        for (int y = 0; y < size && !coloured; ++y) {
            for (int x = 0; x < size && !coloured; ++x) {
                const QRgb pixel = expected.pixel(x, y);
                // Fully transparent pixels show no colour and are passed over. A grey pixel has
                // equal red and blue and would look the same with the two swapped, so one visible
                // pixel where they differ is needed.
                coloured = qAlpha(pixel) != 0 && qRed(pixel) != qBlue(pixel);
            }
        }
        EXPECT_TRUE(coloured);

        const QImage shown = icon.pixmap(QSize(size, size))
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The loops below read both images at the same coordinates, so the sizes must agree first.
        ASSERT_EQ(shown.size(), expected.size());
        // Pixel by pixel: the PNG's image also carries its colour space,
        // which the icon has no need of.
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // An assertion ends the test at the first wrong pixel; an expectation could report
                // up to 65536 of them for the 256 size.
                ASSERT_EQ(shown.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
            }
        }
        // Stored as it is, the pixels are used in place, not unpacked.
        EXPECT_EQ(QResource(QStringLiteral(":/MAINICON/%1.argb").arg(size)).compressionAlgorithm(),
                  QResource::NoCompression);
    }
}

TEST(ErrorDisplay, GuardedHandlersAndMessageRules) {
    CapturedErrorBoxes captured;
    GuardedCall([] { throw EAbort(); });
    EXPECT_TRUE(captured.boxes.empty()) << "a silent abort shows nothing";

    // Of three nested exceptions the innermost message is the one shown.
    GuardedCall([] {
        throw Exception(QStringLiteral("outer"),
                        std::make_exception_ptr(Exception(
                            QStringLiteral("Middle"),
                            std::make_exception_ptr(Exception(QStringLiteral("Innermost text"))))));
    });
    // An inner exception without a message does not blank the box: the outer message stands.
    GuardedCall([] {
        throw Exception(QStringLiteral("Outer kept"),
                        std::make_exception_ptr(Exception(QString())));
    });
    GuardedCall([] { throw Exception(QString()); });
    // An exception from outside the product's own class reaches the box too, with its what() text
    // and the same full stop.
    GuardedCall([] { throw std::runtime_error("standard failure"); });
    // Five guarded calls, four boxes: the silent abort adds none, while the empty message still
    // counts as one.
    ASSERT_EQ(captured.boxes.size(), 4u);
    EXPECT_EQ(captured.boxes[0].text, QStringLiteral("Innermost text."));
    EXPECT_EQ(captured.boxes[1].text, QStringLiteral("Outer kept."));
    EXPECT_EQ(captured.boxes[2].text, QString()) << "an empty message gives an empty box";
    EXPECT_EQ(captured.boxes[3].text, QStringLiteral("standard failure."));
}

TEST(ErrorDisplay, RealBoxIsModalPlainTextWithOneOkButton) {
    QWidget owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QString title;
    QString text;
    // The starting values differ from the expected ones, so the checks below fail if the box is
    // never inspected.
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    // The box is modal and holds up the throwing call, so it is read and answered from the second
    // function. Its properties are copied out because they are checked after it has closed.
    AnswerModalBox(
        [] { GuardedCall([] { throw Exception(QStringLiteral("HTTP/1.1 500 <b>x</b>")); }); },
        [&](QMessageBox& box) {
            title = box.windowTitle();
            text = box.text();
            format = box.textFormat();
            icon = box.icon();
            buttons = static_cast<int>(box.buttons().size());
            box.button(QMessageBox::Ok)->click();
        });
    EXPECT_EQ(title, Application::Instance()->Title());
    // The tags come through as typed, which together with the plain text format means they are
    // shown and not interpreted.
    EXPECT_EQ(text, QStringLiteral("HTTP/1.1 500 <b>x</b>."));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, 1);
}

TEST(WindowSet, MainWindowFirstShownOtherHiddenAndClosingEndsRun) {
    Application* app = Application::Instance();
    TfrmPesquisar* pesquisar = nullptr;
    TfrmMain* main = nullptr;
    // The order matters: the form created first becomes the main form, the one that Run shows and
    // whose closing ends it.
    app->CreateForm(pesquisar);
    app->CreateForm(main);
    // These turn null when the forms are deleted, which the plain pointers would not show.
    QPointer<QWidget> first = pesquisar;
    QPointer<QWidget> second = main;
    EXPECT_EQ(app->MainForm(), pesquisar);
    EXPECT_TRUE(pesquisar->testAttribute(Qt::WA_WState_Created)) << "native window made at once";
    EXPECT_FALSE(pesquisar->isVisible());
    // The native window is made without the icon and given it after; every
    // window still has the frame's icon, all of its sizes.
    EXPECT_EQ(QApplication::windowIcon().availableSizes().size(), 5);
    ASSERT_NE(pesquisar->windowHandle(), nullptr);
    // Equal cache keys mean the very same icon, not merely one that looks alike.
    EXPECT_EQ(pesquisar->windowHandle()->icon().cacheKey(), QApplication::windowIcon().cacheKey());

    // Another visible window of the process must not keep the loop alive.
    QWidget other;
    other.show();
    bool mainVisible = false;
    bool otherHidden = false;
    QSize clientSize;
    // The timer fires only once the loop is running, so it sees the windows as Run has set them
    // up. Everything is read before the close, since both forms are gone when Run returns.
    QTimer::singleShot(0, [&] {
        mainVisible = pesquisar->isVisible();
        otherHidden = !main->isVisible();
        clientSize = pesquisar->size();
        pesquisar->close();
    });
    EXPECT_EQ(app->Run(), 0);
    EXPECT_TRUE(mainVisible);
    EXPECT_TRUE(otherHidden);
    EXPECT_EQ(clientSize, QSize(715, 341));
    // Run has deleted both forms, the hidden one included, and the Application no longer points at
    // a main form.
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(app->MainForm(), nullptr);
}

}  // namespace

#include "ApplicationTest.moc"
