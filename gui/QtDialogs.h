#pragma once
// The dialogs of the desktop program: Qt message and input boxes, file dialogs, a
// progress dialog that advances by itself, desktop alerts and the splash window.
#include <QPointer>

#include <map>

#include "ui/Dialogs.h"
#include "ui/KeyedAlerts.h"

class QProgressDialog;
class QTimer;
class QWidget;
class DesktopAlertWindow;
class SplashWindow;

class QtDialogs : public ui::Dialogs, public ui::KeyedAlerts {
public:
    QtDialogs();
    ~QtDialogs() override;

    // The window the dialogs belong to (centred on it, closed with it).
    void setParentWindow(QWidget *window) { parent_ = window; }

    ui::DialogButton message(const ui::MessageRequest &request) override;
    QString inputBox(const QString &title, const QString &prompt, const QString &defaultText) override;
    std::optional<QString> inputQuery(const QString &title, const QString &prompt,
                                      const QString &defaultText) override;
    std::optional<QString> openFile(const ui::FileRequest &request) override;
    std::optional<QString> saveFile(const ui::FileRequest &request) override;
    void showProgress(const ui::ProgressRequest &request) override;
    bool progressRunning() override;
    void closeProgress() override;
    void alert(const ui::DesktopAlert &alert) override;
    void updateAlert(const QString &key, const ui::DesktopAlert &alert) override;
    void showSplash(const QString &text) override;
    void hideSplash() override;

private:
    std::optional<QString> askFile(const ui::FileRequest &request, bool save);
    QString titleOr(const QString &title) const;

    QPointer<QWidget> parent_;
    QPointer<QProgressDialog> progress_;
    QPointer<QTimer> progressTimer_;
    QPointer<SplashWindow> splash_;
    // The window of each alert key, while it shows.
    std::map<QString, QPointer<DesktopAlertWindow>> keyedAlerts_;
};
