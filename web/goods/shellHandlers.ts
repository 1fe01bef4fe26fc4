// The main window's goods dispatcher: it answers the goods windows' actions while the shell is
// mounted in the desktop. The bridge kit takes requests only from a full secondary-window
// label that the host names as the sender; here each action is checked again against the
// signed-in user's codes, as the window's own flags are only hints.
import { getAuthToken } from '../core/api/client'
import { useSessionStore } from '../core/session/store'
import { answerBridgeRequests } from '../shell/bridge/answerer'
import { registerMainWindowHandler } from '../shell/handlers/registry'
import { useShellPermissionFallback } from '../shell/permissionFallback'
import { mayRunGoodsAction } from './dialogActions'
import { runGoodsAction } from './dispatcher'
import { goodsDialogTopic } from './topics'

export const TEXT_GOODS_DENIED = '当前账号无权执行该商品操作'

export function startGoodsDispatcher(): () => void {
  return answerBridgeRequests(goodsDialogTopic, async (request) => {
    const session = useSessionStore()
    const fallback = useShellPermissionFallback()
    if (!getAuthToken() || !session.authenticated || !mayRunGoodsAction(request.action, session.user, fallback.value, request.payload)) {
      throw new Error(TEXT_GOODS_DENIED)
    }
    const data = await runGoodsAction(request.action, request.payload)
    return { success: true, message: '', data: data ?? null }
  })
}

registerMainWindowHandler('goods-dialog:request', startGoodsDispatcher)
