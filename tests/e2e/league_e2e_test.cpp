// A game won on board A with the real door, its rz.usr carried by the league over binkd to
// board B, whose league bulletin then lists the winner with A's name and points.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/door_site.h"
#include "tests/e2e/e2e_support.h"

namespace {

TEST(LeagueGame, AWinOnBoardAIsListedOnBoardB) {
    if (std::system("command -v binkd >/dev/null 2>&1 || test -x /usr/sbin/binkd") != 0)
        GTEST_SKIP() << "binkd is not installed";
    door_site site;
    site.caller.full_name = "LEAGUE WINNER";
    site.write();
    pty_process door;
    ASSERT_TRUE(site.start_remote(door));
    play_letters(door, "fat");
    answer(door, "Q)  >  ", "2");
    answer(door, "Enter your guess for Word 2  > ", "cat");
    answer(door, kEnterText, "");
    ASSERT_TRUE(pty_wait_for(door, "You now have 500 points."));
    answer(door, kEnterText, "");
    answer(door, "Would you like to play again ", "n");
    answer(door, "rhyming words? (y/N)", "n");
    answer(door, "list of winners? (Y/n)", "n");
    answer(door, "comment? (y/N)", "n");
    ASSERT_EQ(pty_wait_exit(door), 0);

    std::string command = std::string(RZ_SOURCE_DIR) + "/tests/league/league_binkd_test.sh '" + RZ_BIN_DIR +
                          "' game '" + site.work() + "/rz.usr' 'LEAGUE WINNER' 500";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << command;
}

}  // namespace
