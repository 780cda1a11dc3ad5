#include "capture/sensor_startup_check.h"

#include "capture/device_access_advice.h"
#include "capture/device_presence.h"

namespace zp {

bool SensorStartupCheck(SensorCapture& engine, const ParamRecord& record, const DriverSetupPaths& paths,
                        CaptureMessages& messages, std::chrono::milliseconds releaseWait,
                        bool receiverRequired) {
    const SensorIdentity identity = SensorIdentityFromRecord(record);
    DriverSetup setup(identity.vidPid, paths);
    setup.SetReleaseWait(releaseWait);

    int32_t listError = 0;
    switch (CheckDevicePresence(paths.sysfsRoot, identity.vidPid, listError)) {
    case kPresenceListUnavailable: messages.ShowSystemError(listError); return false;
    case kPresenceNeither:
    case kPresenceDongleOnly: messages.ShowFatal(kMsgSensorNotFound); return false;
    case kPresenceSensorOnly:
        if (!receiverRequired) break;
        messages.ShowFatal(kMsgDongleNotFound);
        return false;
    default: break;
    }

    switch (engine.OpenSensor(identity)) {
    case kSensorNotFound: messages.ShowFatal(kMsgSensorNotFound); return false;
    case kSensorSystemError:
        if (!engine.UnopenableDevice().empty()) {
            messages.ShowDeviceNotAccessible(engine.LastResult(),
                                             DeviceAccessAdvice(engine.UnopenableDevice(), engine.LastResult()));
        } else {
            messages.ShowInternalError();
        }
        return false;
    case kSensorReady: return true;
    default: break;
    }

    int32_t installed = 0;
    switch (setup.InstallationState()) {
    case kNotInstalled:
        if (!messages.AskYesNo(kMsgInstallNotDone)) return false;
        installed = setup.InstallDriver(false);
        break;
    case kPartlyInstalled:
        if (!messages.AskYesNo(kMsgInstallDamaged)) return false;
        installed = setup.InstallDriver(true);
        break;
    default:
        // Installed completely, yet the sensor reports another name.
        messages.ShowSystemError(engine.LastResult());
        return false;
    }
    if (installed == kInfNotFound) {
        messages.ShowNumbered(kMsgInfNotFound, MessageIcon::Hand);
    } else if (installed == kInstallSystemError) {
        messages.ShowNumbered(kMsgInstallFailed, MessageIcon::Hand);
    } else {
        messages.ShowNumbered(kMsgInfRegistered, MessageIcon::Information);
    }
    return false;
}

}  // namespace zp
