// Each test file that needs the stand-in starts its own (in-memory data, test
// control on, a free port), so files running in parallel never share one.
// The starter is the stand-in's own (local-service/testing/start.mjs), used by
// every test suite.
export {
  serviceDir,
  standInAvailable,
  startStandIn,
  type LoggedRequest,
  type Rule,
  type RunningStandIn,
} from '../../../local-service/testing/start.mjs'
