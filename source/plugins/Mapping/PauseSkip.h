#ifndef PLUGINS_MAPPING_PAUSESKIP_H
#define PLUGINS_MAPPING_PAUSESKIP_H

// The buttons of the guidance toolbar that act on the running guidance:
// "Pause" marks where the driver left off (the field keeps the position and
// hands it to the guidance path library) and turns into "Resume"; "Skip"
// shifts the whole pattern sideways by a distance the driver enters, so
// that guidance goes on through the vehicle or at an offset; "Next|Path"
// steps through the stored FreeForm paths. Skip is offered only while the
// vehicle drives along the current line. GUI thread only.

#include "plugins/Mapping/MappingPlugin.h"

#include <QObject>

class CGuidanceToolbar;
class NumberKeyboard;

class CPauseSkip : public QObject, public CMappingPagePart
{
    Q_OBJECT

public:
    // The pause message box.
    static constexpr int kPauseBoxId = 57411;
    // The range of a skip entry, metres.
    static constexpr double kSkipLimit = 500.0;
    // Skips this short or shorter change nothing.
    static constexpr double kLeastSkip = 0.001;
    // Cross-track values and headings at or beyond these are unset.
    static constexpr double kCrossTrackLimit = 999.0;
    static constexpr double kHeadingLimit = 99.0;
    // The published number of a headland ring's skip: the ring plus this.
    static constexpr int kHeadlandSkipBase = 10000;

    CPauseSkip(CMappingPlugin* plugin, CGuidanceToolbar* toolbar);

    // A shift of x reduced into one swath width w (w > 0): (0, w] for a
    // positive x, [-w, 0) for a negative one.
    static double ReduceToSwath(double x, double w);
    // True when the vehicle heads within 45 degrees of the line's direction,
    // either way (radians, clockwise from north).
    static bool HeadsAlongLine(double heading, double lineHeading);

    void RefreshPauseCaption();
    void UpdateAlongLine();

    // CMappingPagePart
    void Refresh() override { RefreshPauseCaption(); }
    void GuidanceTaken() override { UpdateAlongLine(); }
    void FieldOpened() override;

public slots:
    void onPauseClick();
    void onSkipClick();
    void onFreeFormNextPathClick();

private:
    void ShowPauseBox();

    CMappingPlugin* m_pPlugin;
    CGuidanceToolbar* m_pToolbar;
    // The library's pattern-defined flag as last read.
    bool m_bPatternDefined = false;
};

#endif
