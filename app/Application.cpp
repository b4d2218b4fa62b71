#include "app/Application.h"

#include <QCloseEvent>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QResource>
#include <QSysInfo>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

#include "app/FrameRules.h"
#include "platform/core/Exception.h"
#include "platform/core/ExceptionGuard.h"

namespace {

std::exception_ptr InnerOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.InnerException();
    } catch (...) {
        return nullptr;
    }
}

bool IsSilentAbort(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The error's own message, replaced by the innermost wrapped error's message
// when that one is not empty. The product's own failures are never wrapped,
// but this is the error box's rule for any error that is.
QString MessageToShow(const std::exception_ptr& error) {
    std::exception_ptr innermost;
    for (std::exception_ptr inner = InnerOf(error); inner; inner = InnerOf(inner)) {
        innermost = inner;
    }
    if (innermost) {
        QString inner = ExceptionMessage(innermost);
        if (!inner.isEmpty()) {
            return inner;
        }
    }
    return ExceptionMessage(error);
}

// The window icon. Each size is compiled in as its raw pixels, made from the
// PNG at build time (tools/IconPixels.cpp): premultiplied ARGB words, 4 bytes
// a pixel, least significant byte first. So the start decodes no image, and
// on a little-endian machine a size's pixels are used where they lie in the
// binary, already in the format a pixmap keeps.
QIcon MainIcon() {
    constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;
    QIcon icon;
    for (int size : {16, 24, 32, 48, 256}) {
        const QResource resource(QStringLiteral(":/MAINICON/%1.argb").arg(size));
        // The data in place for a resource stored as it is; compressed, a
        // copy unpacked.
        const QByteArray pixels = resource.uncompressedData();
        const qsizetype bytesPerLine = qsizetype(size) * 4;
        if (pixels.size() != bytesPerLine * size) {
            continue;  // a fault of the build; the icon goes without this size
        }
        const auto* data = reinterpret_cast<const uchar*>(pixels.constData());
        QImage image;
        if (QSysInfo::ByteOrder == QSysInfo::LittleEndian &&
            resource.compressionAlgorithm() == QResource::NoCompression &&
            reinterpret_cast<quintptr>(data) % alignof(quint32) == 0) {
            image = QImage(data, size, size, bytesPerLine, kFormat);
        } else {
            // Pixels that do not live as long as the program, that do not
            // start on a 4-byte boundary as QImage needs, or whose words this
            // machine stores the other way round, go to an image of their own.
            image = QImage(size, size, kFormat);
            if (image.isNull()) {
                continue;
            }
            for (int y = 0; y < size; ++y) {
                auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
                for (int x = 0; x < size; ++x) {
                    line[x] = qFromLittleEndian<quint32>(data + y * bytesPerLine + x * 4);
                }
            }
        }
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    title_ = TitleFromExecutablePath(applicationFilePath());
    setWindowIcon(MainIcon());
    // The main window's close ends the run, whatever else is open.
    setQuitOnLastWindowClosed(false);
    SetExceptionHandler([this](std::exception_ptr error) { HandleException(std::move(error)); });
}

Application::~Application() {
    DestroyForms();
    SetExceptionHandler({});
}

Application* Application::Instance() {
    return qobject_cast<Application*>(QCoreApplication::instance());
}

void Application::Initialize() {}

void Application::AdoptForm(std::unique_ptr<QWidget> form) {
    if (!mainForm_) {
        mainForm_ = form.get();
        // The native window is made without the icon and given it right
        // after: made with one, it would turn every size of the icon into
        // the window system's form twice, once as it is made and once more
        // as the toolkit sets the icon the window already has.
        const QIcon icon = windowIcon();
        setWindowIcon(QIcon());
        mainForm_->winId();
        setWindowIcon(icon);
        mainForm_->installEventFilter(this);
    }
    forms_.push_back(std::move(form));
}

void Application::DestroyForms() {
    mainForm_ = nullptr;
    while (!forms_.empty()) {
        forms_.pop_back();
    }
}

int Application::Run() {
    if (!mainForm_) {
        return 0;
    }
    mainForm_->show();
    const int code = exec();
    DestroyForms();
    return code;
}

void Application::Terminate() {
    exit(0);
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mainForm_ && event->type() == QEvent::Close) {
        // Whether the close went through is known only after the window has
        // handled it: look once control is back in the loop.
        QTimer::singleShot(0, this, [this] {
            if (mainForm_ && !mainForm_->isVisible()) {
                Terminate();
            }
        });
    }
    return QApplication::eventFilter(watched, event);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

void Application::HandleException(std::exception_ptr error) {
    if (QWidget* grabber = QWidget::mouseGrabber()) {
        grabber->releaseMouse();
    }
    if (IsSilentAbort(error)) {
        return;
    }
    ShowException(std::move(error));
}

void Application::ShowException(std::exception_ptr error) {
    const QString text = ErrorBoxText(MessageToShow(error));
    if (const ErrorBoxHook hook = errorBoxHook_.Get()) {
        hook(title_, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, title_, text, QMessageBox::Ok, activeWindow());
    box.setTextFormat(Qt::PlainText);
    // Announced as an error, with the message as what is read out.
    box.setAccessibleName(QStringLiteral("Erro"));
    box.setAccessibleDescription(text);
    box.exec();
}

Application::ErrorBoxHook Application::SetErrorBoxHook(ErrorBoxHook hook) {
    return errorBoxHook_.Set(std::move(hook));
}
