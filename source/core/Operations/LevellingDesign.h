#ifndef CORE_OPERATIONS_LEVELLINGDESIGN_H
#define CORE_OPERATIONS_LEVELLINGDESIGN_H

// What the coverage themes read of land levelling: the design surface the
// levelling rig follows (its height at a point of the local plane) and the
// levelling site that holds the loaded design and its height range. The
// levelling side sets the design; the themes only read it, from the GUI
// thread and the map drawing, so the site hands out a shared hold on it.

#include "libs/fpl/base/Position.h"

#include <QMutex>

#include <atomic>
#include <memory>
#include <vector>

class CLevellingDesign
{
public:
    virtual ~CLevellingDesign() = default;
    // Design height (local metres) at a point (up 0 passed).
    virtual double GetDesignHeight(double east, double north, double up) const = 0;
};

class CGradeonSystem
{
public:
    CGradeonSystem();
    virtual ~CGradeonSystem();
    CGradeonSystem(const CGradeonSystem&) = delete;
    CGradeonSystem& operator=(const CGradeonSystem&) = delete;

    // A loaded design with its lowest and highest heights; null unloads it.
    void SetDesign(std::shared_ptr<const CLevellingDesign> design, double low, double high);
    // The loaded design; null while none is loaded.
    std::shared_ptr<const CLevellingDesign> GetDesignImage() const;
    // Null (1e308) both while no design is loaded.
    void GetDesignHeightRange(double& low, double& high) const;

    // The site origin (master benchmark): once set, survey points are kept
    // in the site's frame.
    bool HasOrigin() const;
    CPosition GetOrigin() const;
    // Makes the position the site origin; the transform point and the survey
    // points start again from it.
    void SetOrigin(const CPosition& origin);
    // The transform point of the site file (x, y, z).
    ENUPoint GetTransform() const;
    void SetTransform(const ENUPoint& transform);
    // With an origin: the next survey point. Without one: the origin.
    void AddSurveyPoint(const CPosition& position);
    std::vector<CPosition> GetSurveyPoints() const;

private:
    mutable QMutex m_Lock;
    CPosition m_Origin;
    bool m_bHasOrigin = false;
    ENUPoint m_Transform{0.0, 0.0, 0.0};
    std::vector<CPosition> m_SurveyPoints;
    std::shared_ptr<const CLevellingDesign> m_pDesign;
    double m_Low;
    double m_High;
};

// The levelling controller (controller type 2 of the controller manager) as
// far as the operations side drives it: its automatic mode. Switching it off
// skips the calibration and design checks that guard switching it on. The
// levelling controller of the controller manager derives from it too.
class CGDController
{
public:
    static constexpr int kControllerType = 2;

    CGDController();
    virtual ~CGDController();

    // on false: automatic mode off (value unused). on true: automatic mode on
    // when the controller is calibrated and a design grid is loaded.
    void SetAutoMode(bool on, int value);
    bool IsAutoMode() const { return m_bAutoMode.load(); }
    // What switching automatic mode on checks.
    void SetCalibrated(bool calibrated) { m_bCalibrated.store(calibrated); }
    void SetDesignLoaded(bool loaded) { m_bDesignLoaded.store(loaded); }

private:
    std::atomic<bool> m_bAutoMode{false};
    std::atomic<bool> m_bCalibrated{false};
    std::atomic<bool> m_bDesignLoaded{false};
};

#endif
