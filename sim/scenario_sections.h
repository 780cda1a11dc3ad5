// The readers of a scenario's sections, one file each; each reads its fields from the document's
// root object into the scenario and throws FieldError at the first bad one.
#pragma once

#include <optional>
#include <vector>

#include "sim/scenario.h"
#include "sim/scenario_fields.h"

namespace zp::sim::reading {

void ReadDesktop(Object& root, DesktopSpec& d);
void ReadLens(Object& cam, LensSpec& l);
void ReadPose(Object& cam, const DesktopSpec& desktop, PoseSpec& p);
void ReadProjector(Object& root, const DesktopSpec& desktop, std::optional<ProjectorSpec>& projector);
void ReadResponse(Object& root, ResponseSpec& r);
void ReadNoise(Object& root, NoiseSpec& n);
void ReadHotSpots(Object& root, std::vector<HotSpot>& out);
void ReadLightChanges(Object& root, std::vector<LightChange>& out);
void ReadDevice(Object& root, DeviceSpec& d);
void ReadTiming(Object& root, TimingSpec& t);
void ReadPen(Object& root, Scenario& s);
void ReadKeys(Object& root, std::vector<KeyEvent>& out);
void ReadCommands(Object& root, std::vector<CommandEvent>& out);
void ReadScreenSizes(Object& root, std::vector<ScreenSizeEvent>& out);
void ReadMessages(Object& root, Scenario& s);
void ReadDialogs(Object& root, Scenario& s);
void ReadUser(Object& root, UserSpec& u);
void ReadExpectations(Object& root, Expectations& e);

}  // namespace zp::sim::reading
