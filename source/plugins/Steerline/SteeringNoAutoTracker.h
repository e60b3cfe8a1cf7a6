#ifndef PLUGINS_STEERLINE_STEERINGNOAUTOTRACKER_H
#define PLUGINS_STEERLINE_STEERINGNOAUTOTRACKER_H

// The last NoAuto code (why automatic steering is unavailable, 0 when it
// is available) of each steering controller, as the calibration forms saw
// it in the controller's status. One record per selector: 1 the vehicle's
// controller, 4 the implement's, 0 whichever reported last (for the forms
// that carry no selector). A controller that has not reported a status yet
// is unknown, and a form must not start a movement for it. GUI thread only.

class CNoAutoTracker
{
public:
    // A status of the controller of this selector (1 or 4) with its code.
    static void OnStatus(int selector, int code);
    static bool IsKnown(int selector);
    // The last code of the selector's controller; 0 while unknown.
    static int Code(int selector);
    // True when the selector's controller has reported and its last code
    // is 0: the form may start the turn or sweep. Otherwise *code (when
    // given) is the code to show, 0 while the controller is unknown.
    static bool MayMove(int selector, int* code = nullptr);
    // Forgets every controller.
    static void Reset();

private:
    struct SRecord
    {
        bool known = false;
        int code = 0;
    };
    static SRecord* Of(int selector);
    static SRecord s_records[3];
};

#endif
