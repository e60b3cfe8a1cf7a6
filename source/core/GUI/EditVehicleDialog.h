#ifndef CORE_GUI_EDITVEHICLEDIALOG_H
#define CORE_GUI_EDITVEHICLEDIALOG_H

// Where the driver chooses the profile a steering controller runs: a model
// of the controller's own table, a database profile or a saved
// configuration from the data card (uploaded to the controller), and where
// the controller's configuration is saved to a card file. Without a
// steering controller ("VehicleGPS.Steerline" off) the same form sets the
// map's vehicle icon and colour and the smoothing turn radius.
//
// Made without parent; the opener calls SetControllerType (1 the vehicle's
// controller, 4 the implement's) and runs it modally. Accepted: the
// controller's profile was changed, or the plain settings were stored.
//
// A profile from a card file is taken only with a model name that can be
// stored (not empty, no control characters, at most
// VehicleProfiles::kModelNameMax characters; shown as plain text) and a
// size the transfer can carry. Its upload keeps the form open, waiting:
// the model is stored and the form accepted once the manager reports the
// upload done; a refused, silent or failed upload leaves the stored model
// as it was and the form open.

#include "core/GUI/SteeringDialog.h"

#include <QPixmap>
#include <QStringList>

class CLineEditX;
class QComboBox;
class QFrame;
class QGroupBox;
class QIODevice;
class QLabel;
class QPushButton;
template <class T> struct TMessageMapEntry;

class CEditVehicleDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CEditVehicleDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CEditVehicleDialog() override;

    // The request number of the change question and of the overwrite question.
    static constexpr int kChangeQuestionId = 283;
    static constexpr int kOverwriteQuestionId = 284;

    // Stores the selector, adapts the captions and asks the controller for
    // its model table.
    virtual void SetControllerType(int controller);

    const QString& GetProfilePath() const { return m_ProfilePath; }
    const QStringList& GetModelTable() const { return m_ModelTable; }
    int GetSelectedIndex() const { return m_nSelectedIndex; }
    const QString& GetVehicleName() const { return m_VehicleName; }
    bool IsSteeringMode() const { return m_bSteeringMode; }
    // An upload was handed to the manager and has not ended yet.
    bool IsUploading() const { return m_bUploading; }
    QComboBox* GetColourList() const { return m_pColourList; }
    QComboBox* GetIconList() const { return m_pIconList; }
    CLineEditX* GetRadiusEdit() const { return m_pRadiusEdit; }
    CLineEditX* GetNudgeEdit() const { return m_pNudgeEdit; }

public slots:
    void onButtonSelectVehicle();
    void onButtonSet();
    void onButtonStoreConfig();
    void onButtonFromController();
    void onButtonFromDB();
    void onButtonFromCfg();
    void onButtonCancel() { reject(); }
    void onComboVehicleListActivated(const QString& name);
    void onColourListSelection(int index);
    void onIconListSelection(int) {}
    void languageChange();

protected:
    void customEvent(QEvent* event) override;

    virtual void SaveConfigFile();
    virtual void OnModelTable(SThreadedMessagePtr message);
    // Type 6: the model table, or how a file transfer ended.
    virtual void OnSteeringInfo(SThreadedMessagePtr message);
    virtual void OnTransferResult(SThreadedMessagePtr message);
    virtual void OnMessageBoxResult(SThreadedMessagePtr message);
    virtual int IndexOfVehicle(const QString& name) const;
    virtual void FillVehicleList(const QStringList& names);
    virtual void SendModelSelect();
    // True when the file was handed to the steering manager.
    virtual bool UploadSelectedFile();
    virtual void DrawIconList();

private:
    static const TMessageMapEntry<CEditVehicleDialog> kMessageMap[];

    void BuildPlainPanel();
    void Ask(int id, const QString& heading, const QString& text);
    void ShowFailure(const QString& heading, const QString& text);
    void StoreVehicleName();
    bool FromController() const;
    void SetUploading(bool uploading);
    // The model name of the open profile, trailing non-alphanumerics
    // dropped; false (logged, and shown) when it cannot be stored.
    bool TakeModelName(QIODevice& file, QString* name);

    double m_dNudgeIncrement = 0.0;
    QPixmap m_IconTiles[5];
    QString m_ProfilePath;
    QStringList m_ModelTable;
    int m_nSelectedIndex = -1;
    QString m_VehicleName;
    QComboBox* m_pColourList = nullptr;
    QComboBox* m_pIconList = nullptr;
    CLineEditX* m_pRadiusEdit = nullptr;
    CLineEditX* m_pNudgeEdit = nullptr;
    bool m_bMetric = false;
    bool m_bSteeringMode = true;
    bool m_bUploading = false;

    QFrame* m_pSteeringPanel;
    QGroupBox* m_pLocationGroup;
    QPushButton* m_pFromController;
    QPushButton* m_pFromDatabase;
    QPushButton* m_pFromStoredCfg;
    QLabel* m_pModelCaption;
    QComboBox* m_pVehicleList;
    QPushButton* m_pSelectVehicle;
    QLabel* m_pInitMessage;
    QFrame* m_pPlainPanel;
    QLabel* m_pNudgeLabel;
    QLabel* m_pNudgePlaceholder;
    QLabel* m_pRadiusLabel;
    QLabel* m_pRadiusPlaceholder;
    QPushButton* m_pSet;
    QPushButton* m_pSaveConfig;
    QPushButton* m_pCancel;
};

#endif
