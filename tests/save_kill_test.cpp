// A save killed at any moment: the target holds exactly the old bytes or exactly the new ones.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "preset.h"
#include "preset_helpers.h"
#include "preset_props.h"
#include "testutil.h"

namespace {

// A chain large enough that writing it takes a while: `children` blocks of a dozen records.
std::string big_chain(int children, const std::string &amplitude)
{
    std::string s;
    for (int i = 0; i < children; i++) {
        s += "\"[Preset]\"\r\n\"PresetName=child " + std::to_string(i) + "\"\r\n";
        s += "\"Out1_Amplitude=" + amplitude + "\"\r\n";
        s += "\"Loaded_Frequencies=100,200=360,300-400=540 W2,L650,7.83\"\r\n";
        for (int k = 0; k < 9; k++)
            s +=
                "\"Setting" + std::to_string(k) + "=value " + std::to_string(i * 10 + k) + "\"\r\n";
        s += "\"[/Preset]\"\r\n";
    }
    return s;
}

TEST(SaveKill, TargetIsAlwaysOldOrNew)
{
    TempDir dir;
    Manager m;
    std::string source = dir.file("new.txt");
    std::string target = dir.file("target.txt");
    write_file(source, big_chain(3000, "2"));
    Preset *p = preset_new_from_file_objman(source.c_str(), nullptr, m.objman);
    ASSERT_NE(p, nullptr) << m.error();
    ASSERT_EQ(preset_saveas(p, target.c_str()), 1) << m.error();
    const std::string fresh = read_file(target);
    const std::string old = big_chain(3000, "1");

    // How long a child takes to save, so that kills land before, during and after it.
    auto t0 = std::chrono::steady_clock::now();
    pid_t probe = fork();
    ASSERT_GE(probe, 0);
    if (probe == 0)
        _exit(preset_saveas(p, target.c_str()) == 1 ? 0 : 1);
    int probe_status = 0;
    ASSERT_EQ(waitpid(probe, &probe_status, 0), probe);
    ASSERT_TRUE(WIFEXITED(probe_status) && WEXITSTATUS(probe_status) == 0);
    long save_us = (long)std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now() - t0)
                       .count();

    std::mt19937 rng(20261211);
    std::uniform_int_distribution<long> delay(0, 2 * save_us + 200);
    int saw_old = 0, saw_new = 0, saw_leftover = 0;
    for (int i = 0; i < 40; i++) {
        write_file(target, old);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            _exit(preset_saveas(p, target.c_str()) == 1 ? 0 : 1);
        usleep((useconds_t)delay(rng));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
        std::string now = read_file(target);
        ASSERT_TRUE(now == old || now == fresh)
            << "iteration " << i << ": " << now.size() << " bytes";
        (now == old ? saw_old : saw_new)++;
        saw_leftover = (int)temporaries(dir.path()).size();
    }
    // Temporaries left by killed saves do not stop the next one, which leaves none of its own.
    ASSERT_EQ(preset_saveas(p, target.c_str()), 1) << m.error();
    EXPECT_EQ(read_file(target), fresh);
    EXPECT_EQ((int)temporaries(dir.path()).size(), saw_leftover);
    EXPECT_GT(saw_old, 0);
    EXPECT_GT(saw_new, 0);
    RecordProperty("killed_mid_write", saw_leftover);
}

} // namespace
