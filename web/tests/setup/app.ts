// Every test runs with the app's wiring (app/wiring.ts): its views, so a view
// name that two files give fails here, and the shell's permission fallback;
// the code behind the shell's sources and the dialog are loaded before the
// tests, as the sign-in loads them before the shell shows.
import '../../app/wiring'
import { loadDialogPart } from '../../core/ui/dialogPart'
import { shellSources } from '../../shell/sources'

await Promise.all([shellSources().prepare(), loadDialogPart()])
