// Every test runs with the app's wiring (app/wiring.ts): its views, so a view
// name that two files give fails here, and the shell's permission fallback;
// the code behind the shell's sources is loaded before the tests, as the
// sign-in loads it before the shell shows.
import '../../app/wiring'
import { shellSources } from '../../shell/sources'

await shellSources().prepare()
