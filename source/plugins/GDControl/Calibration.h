#ifndef PLUGINS_GDCONTROL_CALIBRATION_H
#define PLUGINS_GDCONTROL_CALIBRATION_H

// A calibration written as a tree of named steps. Every step is a small
// state machine that its owner advances one tick at a time with update; a
// sequence runs its children one after the other, hands a child's failure
// up with the child's name in front and reports its progress in percent.
// Nothing here knows about valves or receivers.

#include <string>

class CCalibrationStep
{
public:
    enum EState { eCalIdle = 0, eCalRunning = 1, eCalComplete = 2, eCalFailed = 3 };

    CCalibrationStep() = default;
    explicit CCalibrationStep(std::string name) : m_name(std::move(name)) {}
    explicit CCalibrationStep(const char* name) : m_name(name ? name : "") {}
    virtual ~CCalibrationStep() = default;
    CCalibrationStep(const CCalibrationStep&) = delete;
    CCalibrationStep& operator=(const CCalibrationStep&) = delete;

    virtual std::string getName() const { return m_name; }
    virtual void fail(const std::string& message);
    virtual bool isActive() const { return m_state != eCalComplete && m_state != eCalFailed; }
    virtual bool isInitialized() const { return m_state != eCalIdle; }
    virtual bool isFailed() const { return m_state == eCalFailed; }
    virtual bool isComplete() const { return m_state == eCalComplete; }
    virtual bool isRunning() const { return m_state == eCalRunning; }
    // Back to idle; the failure message stays.
    virtual void reset() { m_state = eCalIdle; }
    // Run at the start of every tick while the step is active.
    virtual void checkConditions() = 0;
    // The first tick's set-up; overrides call this last.
    virtual void initialize() { m_state = eCalRunning; }
    // One tick's work; ends the step by setState(eCalComplete) or fail.
    virtual void step() = 0;
    virtual void onFailed() {}
    virtual void onCompleted() {}
    // One tick; the state afterwards.
    virtual int update();
    virtual int getProgress() const;

    int getState() const { return m_state; }
    void setState(int state) { m_state = state; }
    const std::string& getFailureMessage() const { return m_message; }
    // The step's own name (a sequence's getName is the path below it).
    const std::string& ownName() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

private:
    int m_state = eCalIdle;
    std::string m_name;
    std::string m_message;
};

// Children are held by the derived class, which answers the three pure
// operations; at least one child is given before the first update.
class CCalibrationSequence : public virtual CCalibrationStep
{
public:
    int getProgress() const override;
    void reset() override;
    // Own name, " - ", the working child's path (own name left out when empty).
    std::string getName() const override;
    void step() override;
    virtual void advance();
    virtual CCalibrationStep* currentStep() const = 0;
    virtual int stepCount() const = 0;
    virtual CCalibrationStep* stepAt(int index) const = 0;
    ~CCalibrationSequence() override = default;

    int currentIndex() const { return m_index; }

protected:
    int m_index = 0;
};

#endif
