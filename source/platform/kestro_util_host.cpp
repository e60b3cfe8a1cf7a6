/*
 * Answers the ox_kestro_ C calls from a record in memory instead of from a board. The KestroHost
 * functions are the other side of that record: they set the inputs and error codes the C calls
 * report, and read back the outputs those calls have set. Both sides share g_state, and every
 * function holds g_lock for its whole body, so calls may come from different threads. No call
 * checks that ox_kestro_initialize came first.
 */
#include "platform/kestro_util.h"

#include <mutex>

namespace {

// The defaults describe an undisturbed board: door closed, card present, external power on and no
// error codes, so the calls succeed until a setter changes that.
struct BoardState {
    int initializeResult = 0;
    bool doorOpen = false;
    bool cardPresent = true;
    bool powerDownRequested = false;
    bool externalPower = true;
    bool input1 = false;
    int statusError = 0;
    int backlightLevel = 128;
    int backlightError = 0;
    // Kept beside outputs.out0Low because both are false until the first write, which tells "never
    // written" apart from low and high.
    bool out0High = false;
    int out0Writes = 0;
    KestroHost::Outputs outputs{false, false, false, false, false, false};
};

std::mutex g_lock;
BoardState g_state;

} // namespace

extern "C" {

int ox_kestro_initialize(void)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // With a nonzero result set, the call returns that code and leaves the initialised flag as it
    // was.
    if (g_state.initializeResult == 0)
        g_state.outputs.initialised = true;
    return g_state.initializeResult;
}

int ox_kestro_close(void)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_state.outputs.initialised = false;
    return 0;
}

int ox_kestro_out0_set_low(void)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_state.outputs.out0Low = true;
    g_state.out0High = false;
    // Counts calls, not changes: setting low twice adds two.
    ++g_state.out0Writes;
    return 0;
}

int ox_kestro_out0_set_high(void)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_state.outputs.out0Low = false;
    g_state.out0High = true;
    ++g_state.out0Writes;
    return 0;
}

int ox_kestro_backlight_enable(void)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_state.outputs.backlightOn = true;
    return 0;
}

int ox_kestro_CANA_output_disable(void)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_state.outputs.canAOutputDisabled = true;
    return 0;
}

int ox_kestro_CANB_output_disable(void)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_state.outputs.canBOutputDisabled = true;
    return 0;
}

int ox_kestro_usb_ndb_select_disable(void)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_state.outputs.usbSelectDisabled = true;
    return 0;
}

int ox_kestro_card_door_status(int* status)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // One error code serves the door, power and input calls. While it is nonzero they return it
    // and leave *status untouched.
    if (g_state.statusError != 0)
        return g_state.statusError;
    // Bit 0 is the open door, bit 1 the card: closed with a card gives 2, open with a card gives
    // 3. A null pointer is accepted and the call still returns 0.
    if (status)
        *status = (g_state.doorOpen ? 1 : 0) | (g_state.cardPresent ? 2 : 0);
    return 0;
}

int ox_kestro_power_status(int* status)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_state.statusError != 0)
        return g_state.statusError;
    // The 0x300 bits appear when external power is off, so a power-down request without external
    // power gives 0x301, and the default state gives 0.
    if (status)
        *status = (g_state.powerDownRequested ? 1 : 0) | (g_state.externalPower ? 0 : 0x300);
    return 0;
}

int ox_kestro_input1(int* status)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_state.statusError != 0)
        return g_state.statusError;
    if (status)
        *status = g_state.input1 ? 1 : 0;
    return 0;
}

int ox_kestro_backlight_level_get(int* level)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_state.backlightError != 0)
        return g_state.backlightError;
    if (level)
        *level = g_state.backlightLevel;
    return 0;
}

int ox_kestro_backlight_level_set(int level)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // The error comes before the range check, so with an error set even a level of 300 returns
    // that error and not 22.
    if (g_state.backlightError != 0)
        return g_state.backlightError;
    if (level < 0 || level > 255)
        return 22; // EINVAL: the board takes 0 to 255 only
    g_state.backlightLevel = level;
    return 0;
}

} // extern "C"

namespace KestroHost {

void Reset()
{
    std::lock_guard<std::mutex> guard(g_lock);
    // Replaces the whole record, so injected error codes, recorded outputs and the out0 write
    // count go back to their defaults together.
    g_state = BoardState();
}

void SetInitializeResult(int code)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_state.initializeResult = code;
}

void SetCardDoorOpen(bool open)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_state.doorOpen = open;
}

void SetCardPresent(bool present)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_state.cardPresent = present;
}

bool IsCardPresent()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_state.cardPresent;
}

bool IsCardDoorOpen()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_state.doorOpen;
}

void SetPowerDownRequested(bool requested)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_state.powerDownRequested = requested;
}

void SetExternalPower(bool on)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_state.externalPower = on;
}

void SetInput1(bool high)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_state.input1 = high;
}

void SetStatusError(int code)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_state.statusError = code;
}

Outputs GetOutputs()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_state.outputs;
}

bool IsOut0High()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_state.out0High;
}

int GetOut0WriteCount()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_state.out0Writes;
}

void SetBacklightLevel(int level)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // Stored as given: neither the 0 to 255 check nor the backlight error of
    // ox_kestro_backlight_level_set applies here.
    g_state.backlightLevel = level;
}

int GetBacklightLevel()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_state.backlightLevel;
}

void SetBacklightError(int code)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_state.backlightError = code;
}

} // namespace KestroHost
