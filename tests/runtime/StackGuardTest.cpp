// The stack protector's canary of the family's programs: seeded afresh in every process, and a
// check that finds it overwritten ends the process at once with STATUS_STACK_BUFFER_OVERRUN.

#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/TestHandles.h"

namespace {

using tdx::UniqueKernelHandle;

struct ProbeRun {
  DWORD exitCode = 0;
  std::string output;
};

// Runs the probe with the argument and reads what it prints until it ends.
ProbeRun RunProbe(const std::string& argument) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  EXPECT_NE(::CreatePipe(&readEnd, &writeEnd, &inherit, 0), 0);
  const UniqueKernelHandle reader(readEnd);
  UniqueKernelHandle writer(writeEnd);
  ::SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writer.get();
  startup.hStdError = writer.get();
  std::string commandLine = "\"" TDX_PROBE_PATH "\" " + argument;
  PROCESS_INFORMATION info{};
  ProbeRun run;
  if (::CreateProcessA(TDX_PROBE_PATH, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       nullptr, &startup, &info) == 0) {
    ADD_FAILURE() << "cannot start " << TDX_PROBE_PATH << ": " << ::GetLastError();
    return run;
  }
  const UniqueKernelHandle process(info.hProcess);
  const UniqueKernelHandle thread(info.hThread);
  // Only the child holds the write end now: the reads end when it does.
  writer.reset();
  char chunk[256];
  DWORD got = 0;
  while (::ReadFile(reader.get(), chunk, sizeof chunk, &got, nullptr) != 0 && got != 0) {
    run.output.append(chunk, got);
  }
  EXPECT_EQ(::WaitForSingleObject(process.get(), 30000), WAIT_OBJECT_0);
  ::GetExitCodeProcess(process.get(), &run.exitCode);
  return run;
}

TEST(StackGuard, EveryProcessHasACanaryOfItsOwn) {
  std::set<std::string> canaries;
  constexpr int kRuns = 4;
  for (int i = 0; i < kRuns; ++i) {
    const ProbeRun run = RunProbe("");
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    // Eight hex digits and the console's line end.
    const std::string canary = run.output.substr(0, run.output.find_first_of("\r\n"));
    ASSERT_EQ(canary.size(), 8u) << run.output;
    EXPECT_NE(canary, "00000000") << "the canary was never seeded";
    canaries.insert(canary);
  }
  EXPECT_EQ(canaries.size(), std::size_t{kRuns}) << "two processes shared a canary";
}

TEST(StackGuard, AnOverrunBufferEndsTheProcessAtOnce) {
  const ProbeRun run = RunProbe("smash");
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(STATUS_STACK_BUFFER_OVERRUN)) << run.output;
  EXPECT_EQ(run.output.find("returned"), std::string::npos) << run.output;
}

}  // namespace
