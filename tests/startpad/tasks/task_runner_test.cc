/*
 * Checks the order in which a TaskRunner works through its queue of tasks paired with parents.
 * Scripted tasks leave their names in a shared trace, and some have a body that queues more tasks
 * while the run is under way. The tests compare the trace with the expected order and then look at
 * the parent that a task was handed.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TaskFixtures.h"
#include "startpad/tasks/TaskRunner.h"

namespace {

using ::testing::ElementsAre;
using test::ScriptedTask;

class TaskRunnerTest : public test::UpdateFlowTest {
 protected:
  std::shared_ptr<ScriptedTask> task(const std::string& name, ScriptedTask::Body body = nullptr) {
    return std::make_shared<ScriptedTask>(name, trace, log, factory, std::move(body));
  }

  std::vector<std::string> trace;
};

TEST_F(TaskRunnerTest, AnEmptyQueueRunsNothing) {
  runner->runTasks();
  EXPECT_TRUE(trace.empty());
  EXPECT_TRUE(window.events().empty());
}

TEST_F(TaskRunnerTest, NextTasksRunRightAfterTheirQueuerLastTasksAtTheEnd) {
  auto c = task("C");
  auto b = task("B");
  auto last = task("queued last");
  auto a = task("A", [&](TaskRunner& queue, const std::shared_ptr<Task>& self,
                         const std::shared_ptr<Task>&) {
    queue.addTask(last, self);
    // addTaskNext inserts directly behind the running pair, so of two calls the later one runs
    // first. Here the queue goes from A, after A, queued last to A, B, after A, queued last, and
    // then to A, C, B, after A, queued last.
    queue.addTaskNext(b, self);
    queue.addTaskNext(c, nullptr);
    return true;
  });
  runner->addTask(a, nullptr);
  runner->addTask(task("after A"), a);
  runner->runTasks();
  EXPECT_THAT(trace, ElementsAre("A", "C", "B", "after A", "queued last"));
  EXPECT_EQ(nullptr, a->receivedParent.lock()) << "a pair queued with an empty parent hands none";
  EXPECT_EQ(a, b->receivedParent.lock());
  EXPECT_EQ(nullptr, c->receivedParent.lock());
  EXPECT_EQ(a, last->receivedParent.lock());
}

TEST_F(TaskRunnerTest, AFalseAnswerEndsTheRunAndARunStartsOver) {
  auto queuedByStopper = task("queued by the stopper");
  bool stop = true;
  runner->addTask(task("first"), nullptr);
  runner->addTask(task("stopper",
                       [&](TaskRunner& queue, const std::shared_ptr<Task>& self,
                           const std::shared_ptr<Task>&) {
                         // The pair queued in the first run stays in the queue, so queueing it
                         // again in the second run would put its name into the trace twice.
                         if (stop)
                           queue.addTaskNext(queuedByStopper, self);
                         return !stop;
                       }),
                  nullptr);
  runner->addTask(task("never"), nullptr);
  runner->runTasks();
  EXPECT_THAT(trace, ElementsAre("first", "stopper"));

  trace.clear();
  stop = false;
  runner->runTasks();
  EXPECT_THAT(trace, ElementsAre("first", "stopper", "queued by the stopper", "never"))
      << "the queue keeps every pair, and a second run starts at the first";
}

}  // namespace
