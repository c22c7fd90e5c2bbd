#include "framework/system/Thread.h"

#include <QThread>
#include <atomic>

namespace fw {

class WorkerThread : public QThread {
 public:
  explicit WorkerThread(Thread& owner) : owner_(owner) {}

 protected:
  void run() override {
    owner_.Event_Run();
    ended_.store(true, std::memory_order_release);
  }

 public:
  // The toolkit's join is invisible to race checkers; this flag orders the run handler's
  // writes before whatever the waiting thread reads next.
  void Joined() const { ended_.load(std::memory_order_acquire); }

 private:
  Thread& owner_;
  std::atomic<bool> ended_ = false;
};

namespace {
QThread::Priority ToolkitPriority(int priority) {
  if (priority < 5) return QThread::LowPriority;
  if (priority == 5) return QThread::NormalPriority;
  if (priority <= 10) return QThread::HighPriority;
  return QThread::HighestPriority;
}
}  // namespace

Thread::Thread() = default;

Thread::~Thread() { Wait(); }

void Thread::Run() {
  if (worker_) return;
  worker_ = std::make_unique<WorkerThread>(*this);
  worker_->start(ToolkitPriority(priority_));
}

void Thread::Wait() {
  if (!worker_) return;
  worker_->wait();
  worker_->Joined();
}

}  // namespace fw
