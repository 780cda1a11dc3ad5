// How the capture layer shows its numbered messages. The application supplies the
// implementation (string tables, message boxes); tests record the calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zp {

enum class MessageIcon : int32_t { Hand, Information };

class CaptureMessages {
public:
    virtual ~CaptureMessages() = default;
    // The system-error message for an error number (text 10001 with the system's text).
    virtual void ShowSystemError(int32_t errorCode) = 0;
    // A numbered error in the fatal form: closes itself after its countdown, adds the exit
    // notice; the program ends afterwards.
    virtual void ShowFatal(int32_t messageId) = 0;
    // The internal-error message 10001 without detail, fatal form.
    virtual void ShowInternalError() = 0;
    // A yes/no question; true for Yes.
    virtual bool AskYesNo(int32_t messageId) = 0;
    // A numbered message that waits for the user (no countdown).
    virtual void ShowNumbered(int32_t messageId, MessageIcon icon) = 0;
    // The sensor is there but its device cannot be opened; `advice` names the device, the
    // reason and the remedy. Fatal form. Without a better way, the system-error message.
    virtual void ShowDeviceNotAccessible(int32_t errorCode, const std::string& advice) {
        (void)advice;
        ShowSystemError(errorCode);
    }
    // A failed step that has no system error code to show: the internal-error message with
    // `detail` saying what went wrong. Fatal form.
    virtual void ShowFailure(const std::string& detail) {
        (void)detail;
        ShowInternalError();
    }
    // The sensor is not plugged in but these cameras are: the index of the one the user chose
    // to use instead, or -1 (Cancel, or nothing to ask with).
    virtual int32_t ChooseCamera(const std::vector<std::string>& cameras) {
        (void)cameras;
        return -1;
    }
};

// Message ids used by the capture layer.
inline constexpr int32_t kMsgInternalError = 10001;
inline constexpr int32_t kMsgDongleNotFound = 10010;
inline constexpr int32_t kMsgSensorNotFound = 10011;
inline constexpr int32_t kMsgSensorLost = 10012;
inline constexpr int32_t kMsgInstallNotDone = 10013;
inline constexpr int32_t kMsgInstallDamaged = 10014;
inline constexpr int32_t kMsgInstallFailed = 10016;
inline constexpr int32_t kMsgInfNotFound = 10017;
inline constexpr int32_t kMsgInfRegistered = 10018;

}  // namespace zp
