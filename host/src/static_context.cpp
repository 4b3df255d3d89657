/*
 * Assembles the start-up context on a dedicated thread with a larger stack. build fills fixed
 * metadata and window sizes and validates the asset table, run stores the result or the exception
 * in a Job, and assembleStaticContext joins the thread and rethrows in the caller.
 */
#include "static_context.hpp"

#include <pthread.h>

#include <exception>
#include <stdexcept>

#include "asset_table.hpp"
#include "terralux/version.hpp"

namespace terralux::host {

namespace {

constexpr std::size_t kStartupStack = 8u * 1024u * 1024u;

StaticContext build() {
  StaticContext context;
  context.productName = kProductName;
  context.version = kVersion;
  context.identifier = kApplicationId;
  context.windowLabel = "main";
  // These are the same sizes and label that window.cpp uses for its window.
  context.width = 1280;
  context.height = 860;
  context.minWidth = 960;
  context.minHeight = 640;
  auto assets = embeddedAssets();
  // The check comes first because the decompress call below dereferences the lookup result.
  if (!findAsset(assets, "/index.html")) throw std::runtime_error("asset table has no index.html");
  // The page shell must decompress, or the window would open on nothing.
  decompress(*findAsset(assets, "/index.html"));
  context.assetCount = assets.size();
  context.scriptDigestCount = embeddedScriptDigests().size();
  context.permittedWindows = {"main"};
  return context;
}

struct Job {
  StaticContext result;
  // An exception cannot propagate out of a thread function, so it is carried back as an
  // exception_ptr.
  std::exception_ptr error;
};

void* run(void* arg) {
  auto* job = static_cast<Job*>(arg);
  try {
    job->result = build();
  } catch (...) {
    job->error = std::current_exception();
  }
  return nullptr;
}

}  // namespace

StaticContext assembleStaticContext() {
  Job job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStartupStack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, run, &job);
  // The attributes are read only at creation, so destroying them right away is allowed.
  pthread_attr_destroy(&attr);
  if (rc != 0) throw std::runtime_error("cannot start the start-up thread");
  // The thread is joined before job is read, since job lives on this thread's stack.
  pthread_join(thread, nullptr);
  if (job.error) std::rethrow_exception(job.error);
  return job.result;
}

}  // namespace terralux::host
