#pragma once
// An open SANE device: its options that the scan dialog offers, and the calls of a scan.
// Every call may block for as long as the device likes (a network scanner), so all of them run
// on workers, one at a time with every other call into SANE (CSaneLibrary::Call); only Cancel
// may come from another thread meanwhile, as SANE allows. An open device holds SANE (a user of
// CSaneLibrary) until it is closed, so SANE ends only after its last device. The calls a user
// waits for (Open, ReadSettings, List) give up on a device that does not answer. A device let
// go of (StopCalls) takes no further call but its closing and sane_cancel.

#include "platform/scanner/core/ScanSettings.h"

#include <sane/sane.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

// A device as SANE lists it.
struct SaneDeviceInfo {
    std::string name, vendor, model, type;
};

class CSaneDevice {
public:
    CSaneDevice() = default;
    ~CSaneDevice() { Close(); }
    CSaneDevice(const CSaneDevice&) = delete;
    CSaneDevice& operator=(const CSaneDevice&) = delete;

    // How long Open, ReadSettings and List wait for a device still busy (the same device ending
    // a cancelled read, or another call into SANE); the device is then not answering.
    static constexpr std::chrono::milliseconds kAnswerWait{10000};

    // SANE_STATUS_DEVICE_BUSY when the device or SANE did not answer within kAnswerWait.
    SANE_Status Open(const std::string& name);
    void Close();

    // The current values of the device (its defaults after opening) with their limits; false
    // when SANE did not answer within kAnswerWait.
    bool ReadSettings(CScanSettings& settings) const;
    // Sets source, mode, resolution and area in that order (a mode may change the others'
    // limits); options the device lacks or has turned off are skipped.
    SANE_Status Apply(const CScanSettings& settings);

    SANE_Status Start();
    SANE_Status GetParameters(SANE_Parameters& params);
    SANE_Status Read(SANE_Byte* data, SANE_Int maxLength, SANE_Int& length);
    void Cancel();
    // Any thread: the device's user has let go of it, so from now on every call but Close and
    // Cancel returns SANE_STATUS_CANCELLED without reaching SANE, a read of the options under
    // way included; a call already in SANE ends as the device likes.
    void StopCalls() { m_stopped = true; }

    // The devices SANE finds; this may take seconds (network scanners), so a worker asks.
    // SANE_STATUS_DEVICE_BUSY when another call still runs after kAnswerWait.
    static SANE_Status List(std::vector<SaneDeviceInfo>& devices);
    // A source that is a document feeder: any source but a flatbed or a film unit, which SANE's
    // backends name alike.
    static bool IsFeeder(const std::string& source);

private:
    // ReadSettings and Apply inside their call.
    CScanSettings ReadOptions() const;
    SANE_Status SetOptions(const CScanSettings& settings);
    // The option's number, 0 when the device lacks it or it is inactive.
    SANE_Int FindOption(const char* name) const;
    std::string GetString(SANE_Int option) const;
    double GetNumber(SANE_Int option) const;
    SANE_Status SetString(const char* name, const std::string& value);
    SANE_Status SetNumber(const char* name, double value);
    // Null when the device lacks the option or its calls were stopped.
    const SANE_Option_Descriptor* Descriptor(SANE_Int option) const;
    SANE_Status ControlOption(SANE_Int option, SANE_Action action, void* value) const;

    SANE_Handle m_handle = nullptr;
    std::string m_name;
    std::atomic<bool> m_stopped{false};
};
