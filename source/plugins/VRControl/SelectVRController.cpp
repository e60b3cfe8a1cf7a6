/*
 * Lets the user choose a variable-rate controller with its port, default rate, step, channel and
 * application type. The constructor builds the widgets, fills their texts and lists and then calls
 * init(), which loads the stored settings. The choice of controller decides which widgets show,
 * and the two rate editors are rebuilt on each choice of controller or application type because
 * their unit depends on both. Edits stay in the widgets and in m_defaultRate and m_stepSize until
 * onOkay() writes them to the preferences and the plugin node.
 */
#include "plugins/VRControl/SelectVRController.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/LineEditX.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/VRControl/LegacyVRPlugin.h"
#include "utilities/Configuration.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const int kDecimals = 2;

// The controllers whose step is a percentage chosen from a list.
bool UsesStepList(const QString& name)
{
    return name == CLegacyVRPlugin::kRawson || name == CLegacyVRPlugin::kNewLeader;
}

bool UsesStepField(const QString& name)
{
    // These controllers take a typed step and also show the active channel. No name is in both
    // this group and the list group, and a name in neither shows no step at all.
    return name == CLegacyVRPlugin::kFlexAir || name == CLegacyVRPlugin::kRaven ||
           name == CLegacyVRPlugin::kMidTech || name == CLegacyVRPlugin::kDickeyJohn;
}

void RangeOf(const CPreferencesEntry<double>& entry, CLineEditX* field)
{
    // The limits are pointers and are read only for a ranged entry; a field without a range is
    // left as it is.
    if (entry.IsRanged())
        field->SetRange(*entry.GetMinValue(), *entry.GetMaxValue());
}

// T needs a constructor that takes just the parent. The parent owns the widget, so the returned
// pointer must not be treated as an owner.
template <class T> T* Make(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    T* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    widget->setFont(kFontHelvetica16);
    return widget;
}

} // namespace

CSelectVRController::CSelectVRController(QWidget* parent, ConfigItem* pluginNode)
    : CBaseDialog(parent, "CSelectVRController", true), m_pNode(pluginNode)
{
    resize(640, 480);
    buttonCancel = Make<QPushButton>(this, "buttonCancel", 10, 420, 128, 48);
    buttonOK = Make<QPushButton>(this, "buttonOK", 500, 420, 128, 48);
    m_pcontrollerListBox = Make<QComboBox>(this, "m_pcontrollerListBox", 20, 74, 264, 48);
    portLabel = Make<QLabel>(this, "portLabel", 340, 50, 120, 30);
    portNumber = Make<QComboBox>(this, "portNumber", 340, 78, 130, 40);
    textLabelDefaultRate = Make<QLabel>(this, "textLabelDefaultRate", 20, 155, 160, 25);
    lineEditDefaultRate = Make<QLineEdit>(this, "lineEditDefaultRate", 20, 180, 160, 30);
    textLabelStepSize = Make<QLabel>(this, "textLabelStepSize", 290, 155, 171, 25);
    lineEditStepSize = Make<QLineEdit>(this, "lineEditStepSize", 290, 180, 160, 30);
    // Takes the same place as the typed step. showControls() shows at most one of them, so they do
    // not overlap.
    m_pcomboBoxStepSize = Make<QComboBox>(this, "m_pcomboBoxStepSize", 290, 180, 180, 30);
    textLabelActiveChannel = Make<QLabel>(this, "textLabelActiveChannel", 20, 225, 165, 25);
    lineEditActiveChannel = Make<QLineEdit>(this, "lineEditActiveChannel", 20, 250, 160, 30);
    textLabelApplicationType = Make<QLabel>(this, "textLabelApplicationType", 290, 225, 171, 25);
    m_pcomboBoxApplicationType = Make<QComboBox>(this, "m_pcomboBoxApplicationType", 290, 250, 180, 30);
    // The lists must be filled before init() can select entries in them.
    languageChange();

    connect(buttonCancel, &QPushButton::clicked, this, &CSelectVRController::onCancel);
    connect(buttonOK, &QPushButton::clicked, this, &CSelectVRController::onOkay);
    // activated fires only when the user picks an entry, not on setCurrentIndex(), so loading the
    // form or changing the language does not run these handlers.
    connect(m_pcontrollerListBox, QOverload<int>::of(&QComboBox::activated), this,
            &CSelectVRController::onControllerListBoxActivated);
    connect(m_pcomboBoxApplicationType, QOverload<int>::of(&QComboBox::activated), this,
            &CSelectVRController::onApplicationTypeListBoxActivated);
    init();
}

CSelectVRController::~CSelectVRController()
{
    destroy();
}

void CSelectVRController::languageChange()
{
    setWindowTitle(tr("Edit Variable Rate Controller settings"));
    buttonCancel->setText(tr("Cancel"));
    buttonOK->setText(tr("OK"));
    portLabel->setText(tr("Port"));
    textLabelDefaultRate->setText(tr("Default Rate:"));
    textLabelStepSize->setText(tr("Step Size"));
    textLabelActiveChannel->setText(tr("Active Channel:"));
    textLabelApplicationType->setText(tr("Application Type"));
    // clear() loses the selection, so the index is saved and put back, here and for the two lists
    // below. On the first call the lists are empty and the index is -1, which leaves nothing
    // selected until init() sets it.
    const int port = portNumber->currentIndex();
    portNumber->clear();
    portNumber->addItems({tr("P4 Controller"), tr("P5 Extension")});
    portNumber->setCurrentIndex(port);
    const int step = m_pcomboBoxStepSize->currentIndex();
    m_pcomboBoxStepSize->clear();
    // The position is what gets stored: 0 for 2 %, 1 for 4 %, 2 for 6 2/3 %. Changing the order
    // would change the meaning of stored settings.
    m_pcomboBoxStepSize->addItems({tr("2 %"), tr("4 %"), tr("6 2/3 %")});
    m_pcomboBoxStepSize->setCurrentIndex(step);
    const int type = m_pcomboBoxApplicationType->currentIndex();
    m_pcomboBoxApplicationType->clear();
    // CreateRateEditors() picks the unit by position in this list, and the position is also what
    // is stored.
    m_pcomboBoxApplicationType->addItems({tr("Liquid"), tr("Granular"), tr("Anhydrous")});
    m_pcomboBoxApplicationType->setCurrentIndex(type);
}

void CSelectVRController::init()
{
    SetTitle(tr("Edit Variable Rate Controller settings"));
    // One default for a fresh install, the plugin's: P5.
    const int port = m_pNode ? m_pNode->getInt("port", CLegacyVRPlugin::kDefaultPort) : CLegacyVRPlugin::kDefaultPort;
    // Any stored port other than 0 selects the second entry: a 3 shows as entry 1, and OK then
    // stores 1.
    portNumber->setCurrentIndex(port == 0 ? 0 : 1);
    buttonOK->move(500, 420);
    buttonCancel->move(10, 420);

    // The preferences are used without a null test, so they must exist before this form is made.
    m_pcomboBoxStepSize->setCurrentIndex(g_pPreferences->m_rawsonStepSize.Get());
    m_pcomboBoxApplicationType->setCurrentIndex(g_pPreferences->m_vrDickeyJohnApplicationType.Get());
    m_defaultRate = g_pPreferences->m_defaultRate.Get();
    m_stepSize = g_pPreferences->m_stepSize.Get();

    m_pActiveChannel = new CLineEditX(this, QT_TR_NOOP("Enter controller active channel name"));
    m_pActiveChannel->setObjectName(QStringLiteral("activeChannelEntry"));
    m_pActiveChannel->Attach(lineEditActiveChannel, eText, 0, 0);
    m_pActiveChannel->SetString(g_pPreferences->m_activeChannelName.ToQString());

    m_pcontrollerListBox->clear();
    m_pcontrollerListBox->addItems(CLegacyVRPlugin::GetDriverNames());
    m_controllerName = g_pPreferences->m_auxController.ToQString();
    // findText() gives -1 for a name that is not in the list; the first entry is then selected.
    const int found = m_pcontrollerListBox->findText(m_controllerName, Qt::MatchExactly);
    m_pcontrollerListBox->setCurrentIndex(found >= 0 ? found : 0);
    // The widgets of the entry the list shows, also when the stored name
    // is none of them (a fresh install shows Flex Air with its fields).
    m_controllerName = m_pcontrollerListBox->currentText();
    // The rate editors do not exist yet, and SetEntryShown() skips a null one. CreateRateEditors()
    // sets their visibility itself once it has made them.
    showControls(m_controllerName);
    CreateRateEditors(m_controllerName);
}

void CSelectVRController::destroy()
{
    // The fields are children of the form, but deleting them here is no double delete: a deleted
    // child leaves its parent's list. Setting the pointers to null makes a second call harmless.
    delete m_pActiveChannel;
    m_pActiveChannel = nullptr;
    delete m_pDefaultRate;
    m_pDefaultRate = nullptr;
    delete m_pStepSize;
    m_pStepSize = nullptr;
}

void CSelectVRController::SetEntryShown(QWidget* widget, bool shown)
{
    if (!widget)
        return;
    widget->setVisible(shown);
    widget->setEnabled(shown);
}

void CSelectVRController::showControls(QString controllerName)
{
    const bool field = UsesStepField(controllerName);
    const bool list = UsesStepList(controllerName);
    const bool dickeyJohn = controllerName == CLegacyVRPlugin::kDickeyJohn;
    // The active channel is shown for exactly the controllers with a typed step.
    const bool channel = field;
    textLabelStepSize->setVisible(field || list);
    m_pcomboBoxStepSize->setVisible(list);
    SetEntryShown(m_pStepSize, field);
    textLabelActiveChannel->setVisible(channel);
    SetEntryShown(m_pActiveChannel, channel);
    textLabelApplicationType->setVisible(dickeyJohn);
    m_pcomboBoxApplicationType->setVisible(dickeyJohn);
    // The placeholders stay hidden once their fields have taken their place.
    lineEditStepSize->hide();
    lineEditActiveChannel->hide();
    lineEditDefaultRate->hide();
    textLabelDefaultRate->show();
    if (m_pDefaultRate)
        SetEntryShown(m_pDefaultRate, true);
}

void CSelectVRController::loadControls(QString controllerName, bool reset)
{
    // With reset the channel gets the usual name for a newly chosen controller; without it the
    // stored name comes back.
    if (!m_pActiveChannel)
        return;
    if (!reset)
        m_pActiveChannel->SetString(g_pPreferences->m_activeChannelName.ToQString());
    // Stays null for a controller that matches no branch below, and the channel text is then left
    // alone.
    const char* resetChannel = nullptr;
    if (controllerName == CLegacyVRPlugin::kFlexAir)
        resetChannel = "m";
    else if (controllerName == CLegacyVRPlugin::kRaven)
        resetChannel = "1";
    else if (controllerName == CLegacyVRPlugin::kMidTech)
        resetChannel = "c";
    else if (UsesStepList(controllerName) || controllerName == CLegacyVRPlugin::kDickeyJohn)
        resetChannel = "1";
    if (reset && resetChannel)
        m_pActiveChannel->SetString(QString::fromLatin1(resetChannel));
    if (UsesStepField(controllerName) && controllerName != CLegacyVRPlugin::kDickeyJohn && m_pStepSize)
        m_pStepSize->SetDouble(m_stepSize, kDecimals);
    if (UsesStepList(controllerName))
        m_pcomboBoxStepSize->setCurrentIndex(g_pPreferences->m_rawsonStepSize.Get());
}

void CSelectVRController::CreateRateEditors(QString controllerName)
{
    // The unit kind is given when an editor is attached, so a new kind means new editors. Both
    // pointers are null from here until they are remade, also after the early return below, which
    // is why other methods test them.
    delete m_pDefaultRate;
    m_pDefaultRate = nullptr;
    delete m_pStepSize;
    m_pStepSize = nullptr;
    // Plain numbers for all controllers but one. For that one, application type 0 gives volume per
    // area, and 1 and 2 give mass per area.
    int kind = eDecimal;
    if (controllerName == CLegacyVRPlugin::kDickeyJohn) {
        switch (m_pcomboBoxApplicationType->currentIndex()) {
        case 0: kind = eVolumePerArea; break;
        case 1:
        case 2: kind = eMassPerArea; break;
        // Reached for instance with nothing selected, when the index is -1.
        default:
            CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "valid application type");
            return;
        }
    }
    m_pDefaultRate = new CLineEditX(this, QT_TR_NOOP("Enter default rate"));
    m_pDefaultRate->setObjectName(QStringLiteral("defaultRateEntry"));
    m_pDefaultRate->Attach(lineEditDefaultRate, kind, 0, 3);
    m_pStepSize = new CLineEditX(this, QT_TR_NOOP("Enter Increment/Decrement Step"));
    m_pStepSize->setObjectName(QStringLiteral("stepSizeEntry"));
    m_pStepSize->Attach(lineEditStepSize, kind, 0, 3);
    // The preferences' ranges: a number typed beyond them is held at the limit.
    RangeOf(g_pPreferences->m_stepSize, m_pStepSize);
    RangeOf(g_pPreferences->m_defaultRate, m_pDefaultRate);
    // Taken from the form's copies and not from the preferences, so the numbers kept by
    // onApplicationTypeListBoxActivated() survive the rebuild.
    m_pStepSize->SetDouble(m_stepSize, kDecimals);
    m_pDefaultRate->SetDouble(m_defaultRate, kDecimals);
    m_pDefaultRate->show();
    // The default rate is shown for every controller, the step only for those that take a typed
    // one.
    SetEntryShown(m_pStepSize, UsesStepField(controllerName));
}

void CSelectVRController::onControllerListBoxActivated(int index)
{
    Q_UNUSED(index);
    const QString selected = m_pcontrollerListBox->currentText();
    // Picking the entry already selected is not a change: the stored channel name is loaded
    // instead of the controller's usual one.
    if (selected != m_controllerName) {
        m_controllerName = selected;
        showControls(m_controllerName);
        loadControls(m_controllerName, true);
    } else {
        loadControls(m_controllerName, false);
    }
    // Comes last because it replaces the editors that the calls above still work on.
    CreateRateEditors(m_controllerName);
}

void CSelectVRController::onApplicationTypeListBoxActivated(int index)
{
    Q_UNUSED(index);
    // Kept by the form, not stored: Cancel must leave the preferences alone.
    if (m_pDefaultRate)
        m_defaultRate = m_pDefaultRate->GetDouble();
    // Both numbers must be read before CreateRateEditors() deletes the editors that hold them.
    if (m_pStepSize)
        m_stepSize = m_pStepSize->GetDouble();
    showControls(m_controllerName);
    CreateRateEditors(m_controllerName);
}

void CSelectVRController::onOkay()
{
    // Without a plugin node the port choice is not stored anywhere.
    if (m_pNode)
        m_pNode->setInt("port", portNumber->currentIndex());
    if (m_pDefaultRate)
        g_pPreferences->m_defaultRate.Set(m_pDefaultRate->GetDouble());
    // Only one of the two step settings is written. A list controller stores the position in the
    // list, so 4 % is stored as 1; the others store the number in the step editor, and the list
    // setting keeps its value.
    if (UsesStepList(m_controllerName))
        g_pPreferences->m_rawsonStepSize.Set(m_pcomboBoxStepSize->currentIndex());
    else if (m_pStepSize)
        g_pPreferences->m_stepSize.Set(m_pStepSize->GetDouble());
    // init() looks this name up again by exact match when the form is next opened.
    g_pPreferences->m_auxController.Set(m_controllerName.toLatin1().toStdString());
    if (m_pActiveChannel)
        g_pPreferences->m_activeChannelName.Set(m_pActiveChannel->GetString().toLatin1().toStdString());
    // Stored for every controller, also when the list was hidden; it then still holds the value
    // loaded by init().
    g_pPreferences->m_vrDickeyJohnApplicationType.Set(m_pcomboBoxApplicationType->currentIndex());
    // Comes after the last write, so whoever waits for the form finds the new settings in place.
    accept();
}

void CSelectVRController::onCancel()
{
    // Nothing has to be undone, since only onOkay() writes to the preferences and the node.
    reject();
}
