#ifndef PLUGINS_MAPPING_FEATUREBUTTONS_H
#define PLUGINS_MAPPING_FEATUREBUTTONS_H

// The four feature buttons on top of the Mapping plugin's page. Each stands
// for the feature type the driver chose for it ("Features.ActiveFeature*"
// preferences): a point button records a point at the vehicle, a line or
// area button starts a recording and stops it on the next press, and a
// point type with position averaging behaves as a line button until the
// averaging ends. A button without a chosen feature (a card without feature
// dictionaries) is captioned with the kind it records. The buttons only
// send commands (SCreateFeatureMessage, operator commands 24, 25, 26); the
// track-logging thread records the features. While something is recorded the buttons that would interfere
// are disabled. GUI thread only.

#include "plugins/Mapping/MappingPlugin.h"

#include <QObject>
#include <QString>

#include <functional>

class CGuidanceToolbar;
class QPushButton;

class CFeatureButtons : public QObject, public CMappingPagePart
{
    Q_OBJECT

public:
    enum EKind { ePoint = 0, eLine = 1, eArea = 2, eNone = 255 };
    // A second point press this soon after the last accepted one is dropped.
    static constexpr qint64 kPointRepeatMs = 1000;

    CFeatureButtons(CMappingPlugin* plugin, CGuidanceToolbar* toolbar);

    // Milliseconds of a steady clock the point presses are timed with; a
    // test installs its own, null restores the real one.
    static void SetClock(std::function<qint64()> clock);

    // The preferences of button index 0 to 3: id -1, "none" and kind 255
    // outside that.
    static int FeatureId(int index);
    static QString FeatureName(int index);
    static int FeatureType(int index);
    // The caption of button index: its feature's name, or without one the
    // kind it records ("Point", "Line", "Area"); empty for no feature.
    static QString Caption(int index);

    QPushButton* Button(int index) const;
    // Captions, toggling and enabled states from the preferences.
    void Configure();
    // Every button with a feature enabled and released; nothing is sent.
    void Reset();

    // CMappingPagePart
    void FieldOpened() override { Configure(); }
    void FieldClosing() override { Reset(); }
    void OperationEvent(int id) override;

public slots:
    void onFeatureClick(int id);

private:
    static bool Averages(int featureId);

    CMappingPlugin* m_pPlugin;
    CGuidanceToolbar* m_pToolbar;
    QPushButton* m_pButtons[CMappingPlugin::kFeatureButtons] = {};
    // Clock time of the last accepted point press; none before the first.
    qint64 m_PointClickTime = 0;
    bool m_bPointClicked = false;
};

#endif
