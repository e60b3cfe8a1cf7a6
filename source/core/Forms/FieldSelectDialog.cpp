#include "core/Forms/FieldSelectDialog.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Field/DataDictionary.h"
#include "core/Field/Field.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/Keyboard.h"
#include "core/GUI/MessageBox.h"
#include "core/Operations/Implement.h"
#include "utilities/FileUtilities.h"
#include "utilities/ProgramLog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace {

const char* const kNewNames[] = {"pushButtonNewClient", "pushButtonNewFarm", "pushButtonNewField",
                                 "pushButtonNewEvent"};

} // namespace

CFieldSelectDialog::CFieldSelectDialog(QWidget* parent, const char* name, CField* field)
    : CBaseDialog(parent, name ? name : "FieldSelectDialog", true), m_pField(field ? field : GuiServices::Field())
{
    setFixedSize(640, 480);
    move(0, 0);
    m_rows.Build(this, kNewNames);
    m_rows.lists[eField]->setMaxVisibleItems(9);
    m_rows.lists[eEvent]->setMaxVisibleItems(7);
    m_pEventAttributes = FormWidgets::Button(this, QString(), "pushButtonRKEventAttributes", QRect(10, 260, 220, 48));
    m_pVarieties = FormWidgets::Button(this, QString(), "pushButtonVarietySetup", QRect(250, 260, 220, 48));
    m_pImplementLabel = FormWidgets::Label(this, QString(), "textLabelImplement", QRect(10, 320, 110, 40));
    m_pImplementValue = FormWidgets::Label(this, QString(), "textLabelImplementValue", QRect(130, 320, 500, 90));
    m_pImplementValue->setTextFormat(Qt::RichText);
    m_pImplementValue->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pWhyNotOk = FormWidgets::Label(this, QString(), "labelWhyNotOK", QRect(145, 420, 345, 48));
    m_pWhyNotOk->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pCancel = FormWidgets::Button(this, QString(), "pushButtonCancel", QRect(10, 420, 128, 48));
    m_pOk = FormWidgets::Button(this, QString(), "pushButtonOk", QRect(500, 420, 128, 48));

    connect(m_rows.lists[eClient], &QComboBox::textActivated, this, &CFieldSelectDialog::ClientNameSelect_activated);
    connect(m_rows.lists[eFarm], &QComboBox::textActivated, this, &CFieldSelectDialog::FarmNameSelect_activated);
    connect(m_rows.lists[eField], &QComboBox::textActivated, this, &CFieldSelectDialog::FieldNameSelect_activated);
    connect(m_rows.lists[eEvent], &QComboBox::textActivated, this, &CFieldSelectDialog::UpdateButtons);
    connect(m_rows.buttons[eClient], &QPushButton::clicked, this, &CFieldSelectDialog::pushButtonNewClient_clicked);
    connect(m_rows.buttons[eFarm], &QPushButton::clicked, this, &CFieldSelectDialog::pushButtonNewFarm_clicked);
    connect(m_rows.buttons[eField], &QPushButton::clicked, this, &CFieldSelectDialog::pushButtonNewField_clicked);
    connect(m_rows.buttons[eEvent], &QPushButton::clicked, this, &CFieldSelectDialog::pushButtonNewEvent_clicked);
    connect(m_pEventAttributes, &QPushButton::clicked, this,
            &CFieldSelectDialog::pushButtonRKEventAttributes_clicked);
    connect(m_pVarieties, &QPushButton::clicked, this, &CFieldSelectDialog::pushButtonVarietySetup_clicked);
    connect(m_pOk, &QPushButton::clicked, this, &CFieldSelectDialog::pushButtonOk_clicked);
    connect(m_pCancel, &QPushButton::clicked, this, &CFieldSelectDialog::pushButtonCancel_clicked);
    languageChange();
    init();
}

void CFieldSelectDialog::init()
{
    SetTitle(windowTitle());
    UpdateImplement();
    m_pKeyboard = new Keyboard(this, "FieldSelectKeyboard");
    for (QComboBox* list : m_rows.lists)
        list->clear();
    UpdateButtons();
}

void CFieldSelectDialog::languageChange()
{
    setWindowTitle(tr("Field Selection"));
    SetTitle(tr("Field Selection"));
    m_rows.SetCaptions({tr("Client"), tr("Farm"), tr("Field"), tr("Event")}, tr("New"));
    m_pEventAttributes->setText(tr("Event Attributes"));
    m_pVarieties->setText(tr("Variety Setup"));
    m_pImplementLabel->setText(tr("Implement"));
    m_pCancel->setText(tr("Cancel"));
    m_pOk->setText(tr("OK"));
}

QString CFieldSelectDialog::CurrentName(int level) const
{
    return m_rows.lists[level]->currentText();
}

void CFieldSelectDialog::UpdateImplement()
{
    const CImplement* implement = GuiServices::CurrentImplement();
    m_pImplementValue->setText(implement ? implement->getHtmlDescription() : QString());
}

void CFieldSelectDialog::UpdateButtons()
{
    int present = 0;
    while (present < eLevelCount && !CurrentName(present).isEmpty())
        ++present;
    m_rows.buttons[eClient]->setEnabled(true);
    for (int level = eFarm; level < eLevelCount; ++level)
        m_rows.buttons[level]->setEnabled(present >= level);
    const CImplement* implement = GuiServices::CurrentImplement();
    const bool width = implement && implement->getApplicationWidth() != 0.0;
    if (present == eLevelCount && width) {
        m_pOk->setEnabled(true);
        m_pWhyNotOk->clear();
        return;
    }
    m_pOk->setEnabled(false);
    static const char* const kMissing[] = {QT_TR_NOOP("No Client Name"), QT_TR_NOOP("No Farm Name"),
                                           QT_TR_NOOP("No Field Name"), QT_TR_NOOP("No Event Name")};
    m_pWhyNotOk->setText(present < eLevelCount ? tr(kMissing[present]) : tr("Implement has no application width"));
}

void CFieldSelectDialog::Load(int level, const QStringList& names)
{
    QComboBox* list = m_rows.lists[level];
    list->clear();
    list->addItems(names);
    if (!names.isEmpty())
        list->setCurrentIndex(0);
}

void CFieldSelectDialog::LoadClientList(const QStringList& names)
{
    Load(eClient, names);
}

void CFieldSelectDialog::LoadFarmList(QStringList& names)
{
    Load(eFarm, names);
}

void CFieldSelectDialog::LoadFieldList(const QStringList& names)
{
    Load(eField, names);
    if (!names.isEmpty())
        UpdateButtons();
}

void CFieldSelectDialog::LoadEventList(const QStringList& names)
{
    Load(eEvent, names);
    UpdateButtons();
}

void CFieldSelectDialog::ClientNameSelect_activated(const QString& name)
{
    QStringList farms;
    if (m_pField && !name.isEmpty()) {
        SClientInfo client;
        client.m_name = name;
        m_pField->ListFarms(client, farms);
    }
    LoadFarmList(farms);
    FarmNameSelect_activated(CurrentName(eFarm));
}

void CFieldSelectDialog::FarmNameSelect_activated(const QString& name)
{
    QStringList fields;
    const QString client = CurrentName(eClient);
    if (m_pField && !client.isEmpty() && !name.isEmpty()) {
        SFarmInfo farm;
        farm.m_name = name;
        m_pField->ListFields(client, farm, fields);
    }
    LoadFieldList(fields);
    FieldNameSelect_activated(CurrentName(eField));
}

void CFieldSelectDialog::FieldNameSelect_activated(const QString& name)
{
    QStringList events;
    const QString client = CurrentName(eClient);
    const QString farm = CurrentName(eFarm);
    if (m_pField && !client.isEmpty() && !farm.isEmpty() && !name.isEmpty()) {
        SFieldInfo field;
        field.m_name = name;
        m_pField->ListEvents(client, farm, field, events);
    }
    LoadEventList(events);
}

QString CFieldSelectDialog::LevelPath(int level) const
{
    QString path = CField::DataRoot();
    for (int l = 0; l <= level; ++l)
        path += "/" + CurrentName(l);
    return path;
}

void CFieldSelectDialog::NewName(int level)
{
    static const char* const kCaptions[] = {QT_TR_NOOP("New Client Name"), QT_TR_NOOP("New Farm Name"),
                                            QT_TR_NOOP("New Field Name"), QT_TR_NOOP("New Event Name")};
    const CDataDictionary* dictionary = GuiServices::DataDictionary();
    // Sections 0 to 3 are the user client, farm, field and event names.
    m_pKeyboard->setSuggestions(dictionary ? &dictionary->GetSection(level) : nullptr);
    m_pKeyboard->setWindowTitle(tr(kCaptions[level]));
    m_pKeyboard->SetText(CurrentName(level));
    m_pKeyboard->SetTitle(m_rows.labels[level]->text());
    if (m_pKeyboard->exec() == QDialog::Accepted) {
        // The field trims the names it opens: the folder made here is the
        // one it opens.
        const QString typed = m_pKeyboard->GetText().trimmed();
        if (!CField::IsSafeFolderName(typed)) {
            CProgramLog::Log(eLogWarning, "New name refused: \"%s\"", typed.toLocal8Bit().constData());
            CMessageBox::WarningCustom(this, tr("Not a folder name: \"%1\"").arg(typed), tr("OK"));
        } else {
            QComboBox* list = m_rows.lists[level];
            int found = -1;
            for (int i = 0; i < list->count() && found < 0; ++i) {
                if (list->itemText(i).toLower() == typed.toLower())
                    found = i;
            }
            if (found >= 0) {
                list->setCurrentIndex(found);
            } else {
                list->addItem(typed);
                list->setCurrentIndex(list->count() - 1);
                GuiServices::PrepareDataCard();
                for (int l = 0; l <= level; ++l) {
                    const QString folder = LevelPath(l);
                    // A listed name may be a link; nothing is made through one
                    // that leads off the card.
                    if (QDir(folder).exists())
                        continue;
                    if (WriteWouldLeaveCard(QFile::encodeName(folder).toStdString()) || !QDir().mkdir(folder)) {
                        CProgramLog::Log(eLogWarning, "Cannot make folder %s", folder.toLocal8Bit().constData());
                        break;
                    }
                }
            }
        }
    }
    switch (level) {
    case eClient:
        ClientNameSelect_activated(CurrentName(eClient));
        break;
    case eFarm:
        FarmNameSelect_activated(CurrentName(eFarm));
        break;
    case eField:
        FieldNameSelect_activated(CurrentName(eField));
        break;
    default:
        break;
    }
    UpdateButtons();
}

void CFieldSelectDialog::pushButtonNewClient_clicked()
{
    NewName(eClient);
}

void CFieldSelectDialog::pushButtonNewFarm_clicked()
{
    NewName(eFarm);
}

void CFieldSelectDialog::pushButtonNewField_clicked()
{
    NewName(eField);
}

void CFieldSelectDialog::pushButtonNewEvent_clicked()
{
    NewName(eEvent);
}

void CFieldSelectDialog::pushButtonRKEventAttributes_clicked()
{
    GuiServices::EditEventAttributes();
}

void CFieldSelectDialog::pushButtonVarietySetup_clicked()
{
    GuiServices::EditVarieties();
}

void CFieldSelectDialog::pushButtonOk_clicked()
{
    QString stateText;
    if (GuiServices::WorkingSetRefusesField(&stateText)) {
        Publish(WorkingSetRefusal(stateText));
        return;
    }
    accept();
}

SThreadedMessagePtr CFieldSelectDialog::WorkingSetRefusal(const QString& stateText)
{
    SMessageBoxRequest request(CMessageBox::eWarning, tr("Unable to open field due to the Working Set state."),
                               stateText, tr("OK"), QString(), QString(), 0, 0);
    request.SetID(kWorkingSetRefusalId);
    return MakeThreadedMessage<SMessageBoxDataMessage>(request);
}

void CFieldSelectDialog::pushButtonCancel_clicked()
{
    reject();
}

bool CFieldSelectDialog::Choose(SFieldSelection& selection)
{
    CFieldSelectDialog form;
    auto preselect = [&form](int level, const QStringList& names, int index) {
        if (index >= 0 && index < names.size())
            form.List(level)->setCurrentIndex(index);
    };
    form.LoadClientList(selection.m_clients);
    preselect(eClient, selection.m_clients, selection.m_client);
    form.LoadFarmList(selection.m_farms);
    preselect(eFarm, selection.m_farms, selection.m_farm);
    form.LoadFieldList(selection.m_fields);
    preselect(eField, selection.m_fields, selection.m_field);
    form.LoadEventList(selection.m_events);
    preselect(eEvent, selection.m_events, selection.m_event);
    form.UpdateButtons();
    if (form.exec() != QDialog::Accepted)
        return false;
    selection.m_chosenClient = form.CurrentName(eClient);
    selection.m_chosenFarm = form.CurrentName(eFarm);
    selection.m_chosenField = form.CurrentName(eField);
    selection.m_chosenEvent = form.CurrentName(eEvent);
    return true;
}

void CFieldSelectDialog::Install()
{
    CField::SetFieldChooser(&CFieldSelectDialog::Choose);
}
