#ifndef CORE_FORMS_DISPLAYSETUP_H
#define CORE_FORMS_DISPLAYSETUP_H

// The display's own settings page, opened modally by the System plugin's
// Setup. It opens the sounds, lightbar, time and guidance forms; the time
// form only while no field is open (the receivers' clock jumps would cut
// into the field's records).

#include "core/GUI/BaseDialog.h"

#include <functional>

class QPushButton;

class DisplaySetup : public CBaseDialog
{
    Q_OBJECT

public:
    explicit DisplaySetup(QWidget* parent = nullptr);

    // The status item and map forms live with the Mapping plugin, above
    // this layer: the program installs what runs them (the status item form
    // gets this form as its parent). Null leaves the button doing nothing.
    typedef std::function<void(QWidget* parent)> FormRunner;
    static void SetMapFormRunners(FormRunner statusItems, FormRunner mapping);

public slots:
    void soundsButton_clicked();
    void dataDictionaryButton_clicked();
    void onLightbarSetupClick();
    void onTimeSetupClick();
    void guidanceScreenButton_clicked();
    void onMapSetupClick();
    void mappingScreenButton_clicked();

    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }

private:
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
};

#endif
