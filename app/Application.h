// The application frame: start-up, the window set, the guarded message loop
// and the error display. There is one per process.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <QWidget>

#include "platform/core/Hook.h"

class Application : public QApplication {
    Q_OBJECT

  public:
    Application(int& argc, char** argv);
    ~Application() override;

    static Application* Instance();

    // Prepares the user-interface thread; nothing is left to do on this platform
    // once the QApplication exists.
    void Initialize();
    // The main window carries the taskbar entry. On X11 every top-level window
    // already does, and the hidden window never appears, so this only records it.
    void SetMainFormOnTaskBar(bool value) { mainFormOnTaskBar_ = value; }
    bool MainFormOnTaskBar() const { return mainFormOnTaskBar_; }

    // Creates a window owned by the frame and stores it in the reference. The
    // first window created becomes the main window and gets its native window
    // at once, still hidden.
    template <class TForm>
    void CreateForm(TForm*& reference) {
        auto form = std::make_unique<TForm>();
        reference = form.get();
        AdoptForm(std::move(form));
    }

    // Shows the main window and runs the loop until Terminate. The windows are
    // destroyed when the loop ends. Returns the exit code (0).
    int Run();
    // Posts the quit; the loop ends when it is taken from the queue.
    void Terminate();

    // The error display for one error that escaped an event handler.
    void HandleException(std::exception_ptr error);
    // Builds and shows the error box for one error.
    void ShowException(std::exception_ptr error);

    const QString& Title() const { return title_; }
    QWidget* MainForm() const { return mainForm_; }

    // Test seam: when set, the error box is not shown; the hook receives the
    // caption and text it would have shown. Returns the previous hook.
    using ErrorBoxHook = std::function<void(const QString& caption, const QString& text)>;
    ErrorBoxHook SetErrorBoxHook(ErrorBoxHook hook);

    // Every event goes through here: an exception that escapes a handler goes
    // to the error display and the loop goes on.
    bool notify(QObject* receiver, QEvent* event) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void AdoptForm(std::unique_ptr<QWidget> form);
    void DestroyForms();

    QString title_;
    bool mainFormOnTaskBar_ = false;
    std::vector<std::unique_ptr<QWidget>> forms_;
    QPointer<QWidget> mainForm_;
    THook<void(const QString& caption, const QString& text)> errorBoxHook_;
};
