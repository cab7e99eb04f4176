// The download tasks and the engine adapter's rules, against a recording stand-in for the
// engine, on the real main window's task list (loaded here with nothing bound to it).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "downloads/download_tasks.h"
#include "platform/files.h"
#include "platform/window_toolkit.h"
#include "resources/main_window_design.h"
#include "tests/downloads/fake_engine.h"
#include "tests/downloads/task_list_fixture.h"

namespace {

// List elements count from 1 and window rows from 0, so the fourth task is at(4) and row 3.
// Handles count up from 100, which gives it 103.
TEST_F(TaskListFixture, AddedTaskTakesTheNextElementAndRowWithTheEngineDefaults) {
  for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) add_download_task("http://h.example/" + std::string(name), "C:\\下载\\", name);
  add_download_task("http://h.example/歌曲.mp4", "C:\\下载\\", "歌曲 - 歌手.mp4");
  ASSERT_EQ(task_list->count(), 4);
  ASSERT_EQ(row_count(), 4);
  const DownloadTask& task = task_list->at(4);
  EXPECT_EQ(task.url, "http://h.example/歌曲.mp4");
  EXPECT_EQ(task.state, TASK_DOWNLOADING);
  // task_id is still 0 although the download already holds handle 103; the first size event fills
  // it in.
  EXPECT_EQ(task.task_id, 0);
  EXPECT_EQ(task.total_size, 0);
  EXPECT_TRUE(task.progress_text.empty());
  EXPECT_TRUE(task.resume_state.empty());
  const TaskParam& params = task.task_params;
  EXPECT_EQ(params.task_flags, TASK_FLAG_DOWNLOAD);
  EXPECT_EQ(params.source_url, task.url);
  // The path is the folder, the given name and .tmp; the name in the address, 歌曲.mp4, plays no
  // part.
  EXPECT_EQ(params.local_file, "C:\\下载\\歌曲 - 歌手.mp4.tmp");
  EXPECT_EQ(params.event_callback, &forward_download_event);
  EXPECT_EQ(fake_engine::tasks().at(103).params.local_file, params.local_file) << "started with these parameters";
  EXPECT_EQ(download_task_handle(task_list->at(4).download), 103);
  EXPECT_EQ(cells(3), (Cells{"歌曲 - 歌手.mp4", "", "", "", "", "00:00:00"}));
  EXPECT_EQ(image(3), ROW_IMAGE_ACTIVE);
}

TEST_F(TaskListFixture, OptionalArgumentsOfZeroOrEmptyKeepTheEngineDefaults) {
  const TaskParam defaults;
  struct Case { int32_t speed, connections; const char *user, *password; int32_t want_speed, want_connections;
                std::string want_user, want_password; };
  // Each argument falls back by itself: the last case gives a password without a user and keeps
  // the default user name.
  const Case cases[] = {
      {0, 0, "", "", 0, 1, defaults.ftp_user, defaults.ftp_password},
      {4096, 5, "qs", "secret", 4096, 5, "qs", "secret"},
      {0, 3, "", "pw", 0, 3, defaults.ftp_user, "pw"},
  };
  for (const Case& c : cases) {
    add_download_task("ftp://h.example/f", "D:\\", "f", c.speed, c.connections, c.user, c.password);
    const TaskParam& params = task_list->at(task_list->count()).task_params;
    EXPECT_EQ(params.speed_limit, c.want_speed);
    EXPECT_EQ(params.connection_count, c.want_connections);
    EXPECT_EQ(params.ftp_user, c.want_user);
    EXPECT_EQ(params.ftp_password, c.want_password);
  }
  EXPECT_EQ(defaults.connection_count, 1);
  EXPECT_EQ(defaults.ftp_user, "anonymous");
}

TEST_F(TaskListFixture, ARefusedStartLeavesARowThatNeverMoves) {
  add_download_task(fake_engine::REFUSED_SCHEME + "h.example/f", "C:\\", "f.mp4");
  ASSERT_EQ(task_list->count(), 1);
  EXPECT_EQ(download_task_handle(task_list->at(1).download), NO_TASK_HANDLE);
  EXPECT_EQ(cells(0), (Cells{"f.mp4", "", "", "", "", "00:00:00"}));
  EXPECT_EQ(image(0), ROW_IMAGE_ACTIVE);
}

// Handle 999 belongs to no download here. The three events in the loop leave even the buttons
// alone, while a worker failure refreshes them without finding a task to remove.
TEST_F(TaskListFixture, EventsForAHandleNoTaskHoldsChangeNothingButAWorkerFailureRefreshesTheButtons) {
  add_download_task("http://h.example/f", "C:\\", "f.mp4");
  const Cells before = cells(0);
  for (int event : {ENGINE_EVENT_SIZE_KNOWN, ENGINE_EVENT_TASK_ENDED, ENGINE_EVENT_SEGMENT_MOVED}) {
    EXPECT_EQ(deliver_as(100, 999, event, 0), 0) << event;
  }
  EXPECT_EQ(button_updates, 0);
  EXPECT_EQ(deliver_as(100, 999, ENGINE_EVENT_WORKER_FAILED, 0), 0);
  EXPECT_EQ(button_updates, 1);
  ASSERT_EQ(task_list->count(), 1);
  EXPECT_EQ(cells(0), before);
  EXPECT_EQ(task_list->at(1).total_size, 0);
  EXPECT_EQ(task_list->at(1).task_id, 0);
}

TEST_F(TaskListFixture, ACompletedTaskIsMarkedFinishedOnTheUiThreadAndItsFileMoved) {
  const std::string folder = fresh_folder();
  write_file(folder + "歌.mp4.tmp", std::string_view("abc"));
  add_download_task("http://h.example/f", folder, "歌.mp4");
  EXPECT_EQ(fake_engine::deliver(100, ENGINE_EVENT_SIZE_KNOWN, 3), 0);
  EXPECT_EQ(cell(0, 1), "3B");
  EXPECT_EQ(task_list->at(1).task_id, 100);
  EXPECT_EQ(task_list->at(1).total_size, 3);
  // The end event carries 3 bytes, equal to the total_size set by the size event; that match makes
  // the task finished.
  EXPECT_EQ(fake_engine::deliver(100, ENGINE_EVENT_TASK_ENDED, 3, 0, 0), 0);
  const DownloadTask& task = task_list->at(1);
  EXPECT_EQ(task.state, TASK_FINISHED);
  EXPECT_EQ(task.progress_text, "100%");
  EXPECT_EQ(cells(0), (Cells{"歌.mp4", "3B", "100%", " ", " ", "00:00:00"}));
  EXPECT_EQ(image(0), ROW_IMAGE_FINISHED);
  EXPECT_EQ(to_text(read_file(folder + "歌.mp4")), "abc");
  EXPECT_FALSE(file_exists(folder + "歌.mp4.tmp"));
  EXPECT_EQ(button_updates, 1);
  EXPECT_EQ(button_update_thread, GetCurrentThreadId()) << "handled on the UI thread, not the engine's";
  // deliver marks the task ended only after its callback has returned, so the handler could still
  // find the task by handle 100.
  EXPECT_EQ(download_task_handle(task_list->at(1).download), NO_TASK_HANDLE);
}

// 7 of 10 bytes is no completion: the state, the row and the .tmp name stay, and the buttons are
// not refreshed. Only the handle is gone, as the engine's task has ended.
TEST_F(TaskListFixture, ATaskEndedWithFewerBytesThanItsSizeStaysAsItWas) {
  const std::string folder = fresh_folder();
  write_file(folder + "f.mp4.tmp", std::string_view("abcdefg"));
  add_download_task("http://h.example/f", folder, "f.mp4");
  fake_engine::deliver(100, ENGINE_EVENT_SIZE_KNOWN, 10);
  fake_engine::deliver(100, ENGINE_EVENT_TASK_ENDED, 7, 0, 0);
  EXPECT_EQ(task_list->at(1).state, TASK_DOWNLOADING);
  EXPECT_EQ(cells(0), (Cells{"f.mp4", "10B", "", "", "", "00:00:00"}));
  EXPECT_EQ(image(0), ROW_IMAGE_ACTIVE);
  EXPECT_TRUE(file_exists(folder + "f.mp4.tmp"));
  EXPECT_FALSE(file_exists(folder + "f.mp4"));
  EXPECT_EQ(button_updates, 0);
  EXPECT_EQ(download_task_handle(task_list->at(1).download), NO_TASK_HANDLE);
}

// The move does not replace an existing file, and its failure does not hold back the finished
// state, so the new data remains under the .tmp name.
TEST_F(TaskListFixture, WhenTheFinalNameIsTakenTheRowShowsFinishedAndBothFilesStayUntouched) {
  const std::string folder = fresh_folder();
  write_file(folder + "f.mp4", std::string_view("older file"));
  write_file(folder + "f.mp4.tmp", std::string_view("new"));
  add_download_task("http://h.example/f", folder, "f.mp4");
  fake_engine::deliver(100, ENGINE_EVENT_SIZE_KNOWN, 3);
  fake_engine::deliver(100, ENGINE_EVENT_TASK_ENDED, 3, 0, 0);
  EXPECT_EQ(task_list->at(1).state, TASK_FINISHED);
  EXPECT_EQ(cell(0, 2), "100%");
  EXPECT_EQ(to_text(read_file(folder + "f.mp4")), "older file");
  EXPECT_EQ(to_text(read_file(folder + "f.mp4.tmp")), "new");
}

// Handle 100 is element 1 and row 0, handle 101 element 2 and row 1. The first ends at 500 of 1000
// bytes and stays downloading; the second ends at 2048 of 2048 and finishes.
TEST_F(TaskListFixture, InterleavedEventsOfTwoTasksChangeOnlyTheTaskThatHoldsTheirHandle) {
  add_download_task("http://h.example/a", "C:\\", "a.mp4");
  add_download_task("http://h.example/b", "C:\\", "b.mp4");
  fake_engine::deliver(101, ENGINE_EVENT_SIZE_KNOWN, 2048);
  fake_engine::deliver(100, ENGINE_EVENT_SIZE_KNOWN, 1000);
  task_list->at(2).state = TASK_PAUSED;  // as a saved list could give it
  fake_engine::deliver(101, ENGINE_EVENT_SEGMENT_MOVED, 1024, 2048);
  fake_engine::deliver(100, ENGINE_EVENT_TASK_ENDED, 500, 0, 0);
  fake_engine::deliver(101, ENGINE_EVENT_TASK_ENDED, 2048, 0, 0);
  EXPECT_EQ(task_list->at(1).state, TASK_DOWNLOADING);
  EXPECT_EQ(task_list->at(1).total_size, 1000);
  EXPECT_EQ(task_list->at(1).task_id, 100);
  EXPECT_EQ(cells(0), (Cells{"a.mp4", "1000B", "", "", "", "00:00:00"}));
  // A full end event finishes the task even from TASK_PAUSED.
  EXPECT_EQ(task_list->at(2).state, TASK_FINISHED);
  EXPECT_EQ(task_list->at(2).task_id, 101);
  EXPECT_EQ(cells(1), (Cells{"b.mp4", "2KB", "100%", " ", " ", "00:00:00"}));
  EXPECT_EQ(image(0), ROW_IMAGE_ACTIVE);
  EXPECT_EQ(image(1), ROW_IMAGE_FINISHED);
}

TEST_F(TaskListFixture, AFailedWorkerOfAFiveConnectionTaskRemovesTheTaskAndLaterEventsChangeNothing) {
  add_download_task("http://h.example/a", "C:\\", "a.mp4", 0, 5);
  add_download_task("http://h.example/b", "C:\\", "b.mp4");
  add_download_task("http://h.example/c", "C:\\", "c.mp4");
  add_download_task("http://h.example/d", "C:\\", "d.mp4");
  fake_engine::deliver(100, ENGINE_EVENT_SIZE_KNOWN, 5000);
  fake_engine::deliver(101, ENGINE_EVENT_SIZE_KNOWN, 4000);
  fake_engine::deliver(100, ENGINE_EVENT_WORKER_FAILED, 1200, 0, 1);
  ASSERT_EQ(task_list->count(), 3);
  ASSERT_EQ(row_count(), 3);
  EXPECT_EQ(fake_engine::released(), std::vector<int>{100}) << "its download released, stopping the other workers";
  EXPECT_EQ(button_updates, 1);
  EXPECT_EQ(task_list->at(1).file_name, "b.mp4");
  // Sizes are cut, not rounded: 4000 / 1024 is 3.9 and shows as 3KB.
  EXPECT_EQ(cells(0), (Cells{"b.mp4", "3KB", "", "", "", "00:00:00"}));
  EXPECT_EQ(cell(1, 0), "c.mp4");
  EXPECT_EQ(cell(2, 0), "d.mp4");
  // The other workers of the stopped task report in as they end, then the task's end.
  for (int worker : {2, 3, 4}) fake_engine::deliver(100, ENGINE_EVENT_WORKER_ENDED, 0, 0, worker);
  // No download holds handle 100 any more, so a second failure must not remove the task that now
  // stands in its place.
  fake_engine::deliver(100, ENGINE_EVENT_WORKER_FAILED, 0, 0, 5);
  fake_engine::deliver(100, ENGINE_EVENT_TASK_ENDED, 1200, 0, 0);
  EXPECT_EQ(task_list->count(), 3);
  EXPECT_EQ(cell(0, 0), "b.mp4");
  EXPECT_EQ(fake_engine::released().size(), 1u);
}

TEST_F(TaskListFixture, AResumedTaskTakesItsNewHandleAtTheNextSizeEvent) {
  add_download_task("http://h.example/a", "C:\\", "a.mp4");
  fake_engine::deliver(100, ENGINE_EVENT_SIZE_KNOWN, 5000);
  DownloadTask& task = task_list->at(1);
  ASSERT_TRUE(download_stop_keep_state(task.download, task.resume_state, 2));
  // Resuming needs the non-empty state left by the stop and starts a new engine task, so the
  // handle goes from 100 to 101 while task_id keeps 100 until a size event.
  ASSERT_TRUE(download_resume(task.download, task.task_params, task.resume_state));
  ASSERT_EQ(download_task_handle(task.download), 101);
  // Lookup goes by the handle the download holds now, not by task_id; 0 means not found, as
  // positions start at 1.
  EXPECT_EQ(find_task_by_handle(100), 0);
  EXPECT_EQ(find_task_by_handle(101), 1);
  // Its 5000 bytes equal total_size, so only the handle mismatch keeps the resumed task from being
  // marked finished.
  fake_engine::deliver(100, ENGINE_EVENT_TASK_ENDED, 5000, 0, 0);  // the stopped task's end
  EXPECT_EQ(task.state, TASK_DOWNLOADING);
  fake_engine::deliver(101, ENGINE_EVENT_SIZE_KNOWN, 6000);
  EXPECT_EQ(task.task_id, 101);
  EXPECT_EQ(task.total_size, 6000);
  EXPECT_EQ(cell(0, 1), "5KB");
}

TEST_F(TaskListFixture, FileExistsIsAnsweredOnTheWorkerWhileOtherEventsWaitForTheUiThread) {
  add_download_task("http://h.example/a", "C:\\", "a.mp4");
  int answer = -1;
  // The answer must come back while this thread serves no messages; 2000 ms is only the limit for
  // a stuck callback.
  EXPECT_TRUE(fake_engine::deliver_without_serving(100, ENGINE_EVENT_FILE_EXISTS, 10, 2000, answer));
  EXPECT_EQ(answer, FILE_EXISTS_PICK_FREE_NAME);
  for (int ignored : {ENGINE_EVENT_WORKER_STARTED, ENGINE_EVENT_DATA_RECEIVED, ENGINE_EVENT_WORKER_ENDED}) {
    EXPECT_TRUE(fake_engine::deliver_without_serving(100, ignored, 10, 2000, answer)) << ignored;
    EXPECT_EQ(answer, 0);
  }
  // A size event must wait until this (the UI) thread serves messages.
  EXPECT_FALSE(fake_engine::deliver_without_serving(100, ENGINE_EVENT_SIZE_KNOWN, 4096, 300, answer));
  EXPECT_EQ(task_list->at(1).total_size, 0);
  // Serving messages lets the waiting size event through; 4096 arriving shows that it was delayed,
  // not lost.
  serve_messages_until([] { return task_list->at(1).total_size == 4096; });
  EXPECT_EQ(cell(0, 1), "4KB");
}

}  // namespace
