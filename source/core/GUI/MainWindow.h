#ifndef CORE_GUI_MAINWINDOW_H
#define CORE_GUI_MAINWINDOW_H

// The full-screen windows the root window switches between (home,
// configuration, run, data management, firmware upload). Made with the root
// window as parent they are child widgets that cover it, so the root window
// is the one top-level window and a screenshot of it shows the screen; made
// without a parent (tests) they are frameless top-level windows.

#include "core/GUI/BaseDialog.h"

#include <memory>

struct SMessageBoxRequest;
struct SMessageBoxCloseRequest;

class CMainWindow : public CBaseDialog
{
public:
    CMainWindow(QWidget* parent, const char* name = nullptr);
    ~CMainWindow() override;

    // The root window that owns this screen (the parent given), or null.
    QWidget* GetRootWindow() const { return m_pRootWindow; }

    // Offered each message-box request before the root window opens a box for
    // it: true when this window shows the request itself.
    virtual bool DisplayMessageRequest(std::shared_ptr<SMessageBoxRequest> request);
    // A request was closed: true when this window showed it and removed it.
    virtual bool RemoveMessageRequest(std::shared_ptr<const SMessageBoxCloseRequest> request);

protected:
    // Keys belong to the root window (Escape must not close a screen).
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* m_pRootWindow;
};

#endif
