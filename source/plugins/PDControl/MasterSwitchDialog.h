#ifndef PLUGINS_PDCONTROL_MASTERSWITCHDIALOG_H
#define PLUGINS_PDCONTROL_MASTERSWITCHDIALOG_H

// The box that asks the driver to turn the implement's master switch off
// before an operation that must not run with it on (disc fill, the
// calibrations, the seed test). It stays up, and comes back when dismissed,
// until the master reports the switch off or the driver picks the box's
// second (cancelling) button.
//
// GUI thread only. While it runs, the plugin hands it the manager's events
// (Current, HandleEvent); a master-switch event with the switch off closes
// it, unless another dialog's event loop runs above it.

#include "core/GUI/MessageBox.h"

class CKelto;
class QEvent;

class CMasterSwitchDialog : public CMessageBox
{
public:
    // The manager is the product-control manager the controller manager
    // steps (controller type 6); none counts as a switch that is off.
    CMasterSwitchDialog(QWidget* parent, int button1, int button2);
    // With a given manager (may be null).
    CMasterSwitchDialog(QWidget* parent, int button1, int button2, CKelto* manager);
    ~CMasterSwitchDialog() override;

    // 0 when the switch is off at once; 1 when it was turned off while the
    // box was up; the second button's code when the driver gave up.
    int Exec();
    // True when the event was a master-switch event (taken).
    bool HandleEvent(QEvent* event);
    // Ends the box with 1.
    void Close();

    // The box that runs now (null when none).
    static CMasterSwitchDialog* Current();

private:
    bool IsSwitchOn() const;

    CKelto* m_pManager;
    int m_endCode;
    int m_loopLevel = -1;
    CMasterSwitchDialog* m_pOuter = nullptr;
};

#endif
