import { buildService, listen } from './app.ts';
import { parseOptions, USAGE } from './config.ts';

async function main() {
  // Read before anything else: read after the LISTENING line, a parent that dies as soon as it
  // sees that line may already be gone, and the watcher below would wait for a parent it never had.
  const parent = process.ppid;
  let options;
  try {
    options = parseOptions(process.argv.slice(2));
  } catch (e) {
    console.error((e as Error).message);
    console.error(USAGE);
    process.exit(2);
  }
  const running = await buildService(options);
  const address = await listen(running);
  // Scripts wait for this exact line.
  console.log(`LISTENING ${address}`);
  if (!options.memory) console.error(`data: ${options.dataFile}`);
  if (options.testControl) console.error('test control enabled at /__control');

  let stopping = false;
  const stop = async () => {
    if (stopping) return;
    stopping = true;
    await running.app.close();
    process.exit(0);
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
  // A wrapper (npm, a shell) that dies may not pass its signal on; never outlive the parent.
  if (process.ppid !== parent) void stop();
  setInterval(() => {
    if (process.ppid !== parent) void stop();
  }, 1000).unref();
}

main().catch((e) => {
  console.error(e instanceof Error ? e.stack ?? e.message : e);
  process.exit(1);
});
