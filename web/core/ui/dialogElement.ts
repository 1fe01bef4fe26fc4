// The dialog module itself with its styles (see dialogPart.ts).
import 'element-plus/es/components/dialog/style/css'

export { ElDialog } from 'element-plus/es'
