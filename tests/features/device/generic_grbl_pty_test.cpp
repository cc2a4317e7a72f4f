// A stock GRBL 1.1 board end to end: the engraver-sim program in its plain mode on a
// pseudo-terminal, found by the connection holder at the rate remembered for its port, and a
// design job streamed to it by the runtime holder.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>

#include "core/logging/app_logger.h"
#include "design/gcode/gcode_builder.h"
#include "design/model/design_document.h"
#include "design/model/shape_element.h"
#include "features/device/connection_cubit.h"
#include "features/device/grbl_runtime_cubit.h"
#include "support/engraver_sim_process.h"
#include "support/test_support.h"

namespace orbel::test {
namespace {

using namespace std::chrono_literals;

TEST(GenericGrblPtyTest, APlainBoardConnectsAndRunsADesignJobWithoutAnError) {
  struct Row {
    const char* name;
    QStringList arguments;
    bool mist;
  };
  const std::vector<Row> rows = {
      {"stock build", {}, false},
      {"built with mist coolant", {"--mist"}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QTemporaryDir dir;
    AppLogger& log = AppLogger::instance();
    log.resetForTesting();
    log.initAt(dir.path());
    log.setMinLevel(LogLevel::debug);
    EngraverSimProcess sim;
    const QString path =
        sim.start(QStringList{"--model", "plain", "--time-scale", "0.05", "--verbose"} + row.arguments);
    ASSERT_FALSE(path.isEmpty()) << sim.standardError().toStdString();

    GrblProfileCache cache([&] { return dir.path(); });
    ConnectionCubit::Options options;
    options.listPorts = [] { return QStringList(); };
    options.profileCache = &cache;
    // What the settings remember for the port: stock GRBL's rate.
    const std::map<QString, int> remembered{{path, SerialBaudRate::kStockGrbl}};
    options.baudRateFor = [&](const QString& port) {
      return remembered.contains(port) ? remembered.at(port) : SerialBaudRate::kRuva;
    };
    ConnectionCubit holder(options);
    runTask(holder.connectUsb(path), 20s);
    const DeviceConnectionState& connected = holder.state();
    ASSERT_EQ(connected.phase, ConnectionPhase::connected) << sim.standardError().toStdString();
    EXPECT_TRUE(connected.genericGrbl());
    EXPECT_EQ(connected.model->name, QStringLiteral("Grbl 1.1h"));
    EXPECT_FALSE(connected.systemStatus.has_value());
    EXPECT_TRUE(connected.missingApps.empty());
    const std::shared_ptr<DeviceSession> session = holder.session();
    EXPECT_EQ(session->takesMistCoolant(), row.mist);
    EXPECT_TRUE(session->flowUnsupportedReason().has_value()) << "no offline storage";

    GrblRuntimeCubit runtime;
    runtime.attach(session.get());
    // The default group settings switch M7 and M8 around the work.
    const DesignDocument document(
        {DesignGroup::newGroup(0, GroupType::vector)},
        {std::make_shared<ShapeElement>(ElementCommon{"r", 0, {50, 40}, 1, 1}, ShapeType::rect, 20, 10, 0)});
    GcodeBuilder builder({0, 0}, QSizeF(400, 400));
    builder.setAuxiliaryOutputs(session->takesMistCoolant(), true);
    EXPECT_EQ(builder.groupsLosingAuxiliary(document), row.mist ? std::vector<int>{} : std::vector<int>{0});
    const QString program = QString::fromStdString(builder.build(document));
    EXPECT_EQ(program.contains(QStringLiteral("\nM7\n")), row.mist);
    runtime.startStream(program);
    ASSERT_TRUE(waitUntil([&] { return !runtime.state().streaming; }, 60s));
    EXPECT_EQ(runtime.state().streamOutcome, StreamOutcome::completed);
    EXPECT_EQ(runtime.state().streamRefused, 0);
    ASSERT_TRUE(runtime.state().status.has_value());
    EXPECT_EQ(runtime.state().status->state, GrblState::idle);

    const QByteArray simLog = sim.standardError();
    EXPECT_FALSE(simLog.contains("violation")) << simLog.toStdString();
    EXPECT_EQ(simLog.contains("engraver-sim: < M7"), row.mist);
    // The maker's frames went out only while the board was being identified: five identify tries.
    const QStringList lines = readLines(dir.filePath(QStringLiteral("logs/ruva.log")));
    EXPECT_EQ(lines.filter(QStringLiteral("TX \"\\xff\\xaa")).size(), 5);
    EXPECT_TRUE(lines.filter(QStringLiteral("RX \"")).filter(QStringLiteral("error:")).isEmpty());
    EXPECT_EQ(
        lines.filter(QStringLiteral("[连接] 打开串口 ") + path + QStringLiteral("，波特率 115200")).size(),
        1);

    runtime.close();
    runTask(holder.close());
    log.resetForTesting();
  }
}

}  // namespace
}  // namespace orbel::test
