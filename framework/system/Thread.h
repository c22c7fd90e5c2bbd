#pragma once
#include <memory>

namespace fw {

class WorkerThread;

// A worker thread that runs Event_Run once when started. A subclass whose run handler may
// still be running when it is destroyed must call Wait() in its own destructor.
class Thread {
 public:
  Thread();
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // The higher the number, the more processor time: 5 is normal, below it less, above it more.
  int Priority() const { return priority_; }
  void SetPriority(int priority) { priority_ = priority; }

  // Starts the run handler on a new thread and returns at once; once per object.
  void Run();
  // Returns when the run handler has ended (at once when it never started).
  void Wait();

 protected:
  virtual void Event_Run() {}

 private:
  friend class WorkerThread;
  std::unique_ptr<WorkerThread> worker_;
  int priority_ = 5;
};

}  // namespace fw
