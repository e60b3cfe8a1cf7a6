#include "core/GUI/VehicleForms.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/MessageMap.h"
#include "plugins/Steerline/SteerlineMessages.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

CVehicleSettingsDialog::CVehicleSettingsDialog() : CBaseDialog(nullptr, "CVehicleSettingsDialog", true)
{
    SetTitle(tr("Vehicle Settings"));
    const QString captions[3] = {tr("Dividozor"), tr("Wheel Speed Sensor"), tr("Gear Lever Sensor")};
    const char* const names[3] = {"useDividozorButton", "useWheelSpeedButton", "useGearLeverButton"};
    for (int i = 0; i < 3; ++i)
        FormWidgets::Button(this, captions[i], names[i], QRect(32 + 200 * i, 64, 176, 48))->setCheckable(true);
    QPushButton* ok = FormWidgets::Button(this, tr("OK"), "okButton", QRect(500, 420, 128, 48));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void CVehicleSettingsDialog::SetController(int controller)
{
    m_nController = controller;
    SetTitle(controller == 1 ? tr("Vehicle Settings") : tr("Implement Settings"));
}

QStringList SteerlineTAPdialog::s_Suggestions;

namespace {

const TMessageMapEntry<SteerlineTAPdialog> kTAPMessageMap[] = {
    {kTAPValueMessage, &SteerlineTAPdialog::OnTAPMessage},
};

QLabel* Caption(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    return label;
}

QWidget* Placeholder(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

} // namespace

SteerlineTAPdialog::SteerlineTAPdialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : CSteeringDialog(parent, name, modal, flags)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SteerlineTAPdialog"));
    textLabel1 = Caption(this, "textLabel1", QRect(20, 80, 150, 40));
    lineEditTAPLabel = Placeholder(this, "lineEditTAPLabel", QRect(180, 80, 260, 40));
    buttonGetValue = FormWidgets::Button(this, QString(), "buttonGetValue", QRect(460, 76, 160, 48));
    textLabel1_2 = Caption(this, "textLabel1_2", QRect(20, 150, 150, 40));
    lineEditTAPValue = Placeholder(this, "lineEditTAPValue", QRect(180, 150, 260, 40));
    buttonSetValue = FormWidgets::Button(this, QString(), "buttonSetValue", QRect(460, 146, 160, 48));
    rawTap = Caption(this, "rawTap", QRect(180, 200, 440, 40));
    buttonCancel = FormWidgets::Button(this, QString(), "buttonCancel", QRect(10, 420, 128, 48));
    buttonOK = FormWidgets::Button(this, QString(), "buttonOK", QRect(502, 420, 128, 48));
    languageChange();
    setFixedSize(640, 480);
    connect(buttonOK, &QPushButton::clicked, this, &SteerlineTAPdialog::onbuttonOkay);
    connect(buttonCancel, &QPushButton::clicked, this, &SteerlineTAPdialog::onButtonCancel);
    connect(buttonSetValue, &QPushButton::clicked, this, &SteerlineTAPdialog::onSetTAPValue);
    connect(buttonGetValue, &QPushButton::clicked, this, &SteerlineTAPdialog::onGetTAPValue);
    init();
}

SteerlineTAPdialog::~SteerlineTAPdialog()
{
    destroy();
}

void SteerlineTAPdialog::languageChange()
{
    setWindowTitle(tr("Steerline TAP"));
    buttonCancel->setText(tr("Cancel"));
    buttonOK->setText(tr("OK"));
    textLabel1->setText(tr("TAP Label"));
    buttonGetValue->setText(tr("get value"));
    buttonSetValue->setText(tr("set value"));
    textLabel1_2->setText(tr("TAP Value"));
    rawTap->setText(QString());
}

void SteerlineTAPdialog::init()
{
    SetTitle(windowTitle());
    for (QWidget* widget : std::initializer_list<QWidget*>{textLabel1, textLabel1_2, lineEditTAPLabel, lineEditTAPValue,
                                                           rawTap, buttonGetValue, buttonSetValue, buttonOK,
                                                           buttonCancel})
        widget->setFont(kFontHelvetica16);
    m_pLabel = new CLineEditX(this, tr("Enter TAP Label").toUtf8().constData());
    m_pLabel->Attach(lineEditTAPLabel, eText, 0, 0);
    m_pLabel->SetString(QString());
    m_pLabel->SetSuggestions(&s_Suggestions);
    connect(m_pLabel, &CLineEditX::ValueChanged, this, &SteerlineTAPdialog::LabelChanged);
    m_pValue = new CLineEditX(this, tr("Enter TAP Value").toUtf8().constData());
    m_pValue->Attach(lineEditTAPValue, eDecimal, 1, 6);
    m_pValue->SetDouble(0.0, 6);
    connect(m_pValue, &CLineEditX::ValueChanged, this, &SteerlineTAPdialog::ValueChanged);
    Subscribe(kTAPValueMessage);
    buttonGetValue->setEnabled(false);
    buttonSetValue->setEnabled(false);
    m_bWritten = false;
    m_pTimer = new QTimer(this);
    m_pTimer->setObjectName(QStringLiteral("TAP Dialog Timer"));
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &SteerlineTAPdialog::onTimer);
}

void SteerlineTAPdialog::destroy()
{
    delete m_pLabel;
    m_pLabel = nullptr;
    delete m_pValue;
    m_pValue = nullptr;
}

void SteerlineTAPdialog::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kTAPMessageMap);
}

bool SteerlineTAPdialog::IsSafeText(const QString& text)
{
    return !text.contains(QLatin1Char(':')) && !text.contains(QLatin1Char('\n')) &&
           !text.contains(QLatin1Char('\r'));
}

void SteerlineTAPdialog::LabelChanged()
{
    const QString label = m_pLabel->GetString();
    if (!s_Suggestions.contains(label))
        s_Suggestions.append(label);
    m_pValue->setText(QString());
    onGetTAPValue();
    buttonGetValue->setEnabled(!label.isEmpty());
}

void SteerlineTAPdialog::ValueChanged()
{
    buttonSetValue->setEnabled(!m_pLabel->GetString().isEmpty() && !m_pValue->text().isEmpty());
}

void SteerlineTAPdialog::StartRequest(int code, const QString& value)
{
    const QString label = m_pLabel->GetString();
    m_PendingLabel = label;
    Publish(std::make_shared<STAPValueRequestMessage>(STAPValueRequest(label, value, code), GetController()));
    buttonGetValue->setEnabled(false);
    buttonSetValue->setEnabled(false);
    m_pTimer->start(kTimeoutMs);
}

void SteerlineTAPdialog::onGetTAPValue()
{
    const QString label = m_pLabel->GetString();
    if (label.isEmpty())
        return;
    if (!IsSafeText(label)) {
        CProgramLog::Log(eLogWarning, "TAP label refused: it holds a ':' or a line break");
        return;
    }
    StartRequest(eTAPRequestGet, QString());
}

void SteerlineTAPdialog::onSetTAPValue()
{
    const QString label = m_pLabel->GetString();
    const QString value = m_pValue->text();
    if (label.isEmpty() || value.isEmpty())
        return;
    if (!IsSafeText(label) || !IsSafeText(value)) {
        CProgramLog::Log(eLogWarning, "TAP write refused: the label or value holds a ':' or a line break");
        return;
    }
    m_bWritten = true;
    StartRequest(eTAPRequestSet, value);
}

void SteerlineTAPdialog::OnTAPMessage(SThreadedMessagePtr message)
{
    // The form's own requests come back over the bus: they answer nothing.
    if (!message || message->m_SubType != eTAPRequestReply)
        return;
    const auto* answer = static_cast<const STAPValueRequestMessage*>(message.get());
    if (answer->m_nValue != 0 && answer->m_nValue != GetController())
        return;
    if (!answer->m_pData) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("NO TAP MESSAGE REC'D");
    } else {
        if (answer->m_pData->m_Label != m_PendingLabel)
            return;
        m_pTimer->stop();
        const QString text = answer->m_pData->m_Value.trimmed();
        rawTap->setText(text);
        m_pValue->setText(QString::asprintf("%.*f", 6, text.toDouble()));
    }
    buttonGetValue->setEnabled(!m_pLabel->GetString().isEmpty());
    ValueChanged();
}

void SteerlineTAPdialog::onTimer()
{
    CMessageBox::Critical(this, tr("TAP Result not received"), CMessageBox::eOk);
    LabelChanged();
    ValueChanged();
}

void SteerlineTAPdialog::onbuttonOkay()
{
    if (m_bWritten)
        Publish(std::make_shared<SSingleIntCommandMessage>(kSteeringCommandMessage, eSX_ReadCalibrationConfigurationInfo,
                                                            GetController()));
    accept();
}

void SteerlineTAPdialog::onButtonCancel()
{
    reject();
}
